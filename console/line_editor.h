#pragma once

#include <cstddef>
#include <string>

#include "console/console.h"
#include "console/key.h"

namespace archset {

class Keyboard;

// The line editor of a keyboard entry: one line of 0..255 bytes, typed and
// edited at the screen's cursor, from the first key to Enter.
//
// The line is shown from the place the cursor stood when the editor was
// made (the anchor) and continues across the ends of screen lines like
// printed text; when the text area scrolls, the anchor moves up with it.
// After every change only what changed is drawn again: from the first
// changed position to the end of the line (to the last changed one when
// the length stayed), then blanks where the line got shorter.
//
// Characters that come while further keys are waiting are collected into a
// block of at most kMaxPending and placed as one piece (one 255 test, one
// redraw); the block is placed when no key is waiting, when it is full, and
// before any editing key acts.
//
// The text cursor is shown while the editor waits for the user: an
// underline in overwrite mode, a block in insert mode. It is hidden while
// the line is drawn again, unless the drawing only adds characters at the
// end of the line where the cursor stands (typing, a paste), which moves it
// along; and when the entry ends.
// Whether an editor draws its editing on the screen: not when both standard
// input and output are redirected.
enum class Editing { drawn, unseen };

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;
  static constexpr std::size_t kMaxPending = 16;

  LineEditor(Console& console, Keyboard& keyboard, Editing editing);

  // Edits a new, empty line until Enter and returns it. Ctrl-C ends the run
  // through breakRun, the end of the keys through failRun with
  // inputPastEndOfFile; either with the cursor after the line first.
  std::string editLine();

  // How often the line was drawn again, for the benchmarks.
  int redraws() const { return redraws_; }

 private:
  struct Place {
    int line;
    int column;
  };

  // Acts on an editing key; false for Enter.
  bool act(Key key);
  // Puts characters at the cursor, or rings the bell when the line would
  // grow past kMaxLength.
  void place(std::string_view bytes);
  void placePending();
  void moveWordLeft();
  void moveWordRight();
  void bell();

  void redraw();
  void showCursorAt(std::size_t index);
  Place displayPlace(std::size_t index) const;
  void showWaitingCursor();
  void hideCursor();

  Console& console_;
  Keyboard& keyboard_;
  const bool shown_;
  const bool interactive_;

  std::string line_;
  std::string drawn_;    // the line as the screen shows it
  bool afresh_ = false;  // the whole line was erased since it was last drawn
  std::string pending_;
  std::size_t cursor_ = 0;
  std::size_t cursorShownAt_ = 0;  // the index the screen's cursor was last put at
  bool insert_ = false;
  bool cursorShown_ = false;
  CursorShape shownShape_ = CursorShape::hidden;
  int anchorLine_ = 1;
  int anchorColumn_ = 1;  // 1..W+1
  int redraws_ = 0;
};

}  // namespace archset
