#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "console/screen.h"

namespace archset {

// The terminal bytes that bring a VT100/xterm-style terminal in line with a
// Screen, change by change: it observes the screen and appends, for each
// change, the cursor moves, colour settings and glyphs (CP437 in UTF-8) that
// make the same change on the terminal. It keeps what it knows of the
// terminal's state (cursor, colours, cursor visibility and shape) so that
// it sends only what differs, and never redraws what did not change.
//
// Scrolling is the terminal's own: lines 1..H-1 are its scroll region, and
// a line feed on line H-1 scrolls them. The terminal's autowrap is never
// relied on: after a glyph in column W the next glyph is placed explicitly.
//
// Nothing is written here; takeOutput() hands over what was collected.
class TerminalRenderer final : public ScreenObserver {
 public:
  // screen must outlive the renderer; the caller makes the renderer its
  // observer.
  explicit TerminalRenderer(const Screen& screen);

  void cellChanged(int line, int column) override;
  void textAreaScrolled() override;
  void screenCleared() override;

  // The program's own use of the terminal: the scroll region of lines
  // 1..H-1 and the cursor hidden. Nothing else about the terminal is
  // assumed known afterwards.
  void take();
  // For a while (an external command): no scroll region, the screen's cursor shown as an
  // underline at the output position. Nothing is assumed known afterwards.
  void lend();
  // For good (the end): no scroll region, colours reset, the cursor shown in the
  // terminal's own shape at the output position.
  void release();

  // After the terminal was out of the program's hands without a lend() (the
  // program was stopped): the program's use again, as take(), and every
  // cell of the screen sent in its colours, so that nothing on the terminal
  // is assumed. What was collected and not yet taken is dropped: the screen
  // holds it already.
  void redraw();

  // The cursor as the terminal should show it from the end of the current
  // operation on.
  void setCursorShape(CursorShape shape);
  // The terminal's cursor to the screen's cursor now. At column W+1 it is
  // left at column W with the terminal's own wrap pending (the glyph there
  // is sent again), so that what another writer sends next wraps as the
  // screen's next character would.
  void placeCursor();
  // Something else wrote to the terminal: its cursor is no longer known.
  void forgetCursor();

  // What was collected for the operation that ends now, ended by showing the
  // cursor at the screen's cursor when its shape is a visible one.
  std::string takeOutput();

 private:
  struct Position {
    int line;
    int column;
    bool wrapPending;  // a glyph was put in column W; the terminal's cursor is still there
  };
  struct Colours {
    int foreground;
    int background;
    friend bool operator==(const Colours&, const Colours&) = default;
  };

  void forgetAll();
  void hideForDrawing();
  void moveTo(int line, int column);
  void setColours(Colours colours);
  void putGlyph(int line, int column);
  void sendShape(CursorShape shape);

  const Screen& screen_;
  std::string out_;
  std::optional<Position> cursor_;  // the terminal's, when known
  std::optional<Colours> colours_;  // the terminal's, when known
  std::optional<bool> cursorShown_;
  std::optional<CursorShape> shapeSent_;  // underline or block, when known
  CursorShape wanted_ = CursorShape::hidden;
};

// The SGR sequence that sets the whole colour state for a PC foreground
// (0..15) on a PC background (0..7), e.g. "\x1b[0;97;40m" for 15 on 0.
std::string sgrFor(int foreground, int background);

}  // namespace archset
