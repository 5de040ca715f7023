#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/terminal.h"
#include "platform/terminal_capabilities.h"

namespace archset {

class TerminalInput;

// The display of a terminal, driven by what its terminfo entry offers: the
// cursor moves, colours, cursor shapes, scroll region and erases that the
// entry has, and nothing it lacks. It keeps what it knows of the
// terminal's state (cursor, colours, cursor visibility and shape) and sends
// only what differs, in one write per flush.
//
// - Colours: the sixteen with setaf where the entry has 16 or more; with 8,
//   the bright ones as bold with setaf; none where the entry has no colour.
// - Cursor: civis and cnorm; the insert-mode block by Ss, else cvvis, else
//   as the underline.
// - Scrolling: lines 1..H-1 as the scroll region (csr), a line feed on line
//   H-1 scrolling them; without a region, the text area is drawn again.
// - Erasing: clear; el and ech for runs of blanks where the entry erases
//   in the current background (bce).
// - The cursor position after a command is asked (u7) only of a terminal
//   whose entry has that request.
// - Without cursor addressing (a dumb terminal, a TERM with no entry) no
//   escape sequence at all: the display is not addressable and shows only
//   the entry line's appended text, rubbed-out characters (BS SP BS) and
//   fresh lines.
//
// The cursor is hidden during an update only when the update moves it
// around the screen (an absolute move, a scroll, a clear); glyphs typed at
// the cursor and moves by one column keep it shown.
class TerminalDisplay final : public Display {
 public:
  // terminal, input (the keys of the same terminal, for the cursor position
  // reply and for the redraw after a stop) and capabilities must outlive
  // the display.
  TerminalDisplay(Terminal& terminal, TerminalInput& input,
                  const TerminalCapabilities& capabilities);

  DisplaySize size() const override { return {terminal_.size().width, terminal_.size().height}; }
  bool addressable() const override { return addressable_; }

  void put(DisplayPosition at, DisplayCell cell) override;
  void clear(DisplayCell blank) override;
  void scrollTextArea(DisplayCell blank) override;
  void setCursor(DisplayPosition at, CursorShape shape) override;
  void flush() override;

  void appendText(std::string_view bytes) override;
  void eraseText(int count) override;
  void freshLine() override;

  void beginOtherOutput(DisplayPosition at, DisplayCell colours) override;
  void endOtherOutput() override;

  void take(DisplaySize screen) override;
  void lend(DisplayPosition at) override;
  std::optional<DisplayPosition> takeBack() override;
  void release(DisplayPosition at) override;
  bool continued() override { return terminal_.continued(); }
  void redraw() override;

  // How long the terminal is given to answer the cursor position request.
  static constexpr int kCursorReplyTimeoutMs = 200;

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
  enum class Palette { none, eight, sixteen };

  DisplayCell& shadow(int line, int column);
  void forgetAll();
  void startProgramUse();
  void moveTo(int line, int column);
  void setColours(Colours colours);
  void draw(int line, int column);
  void drawRun(int line, int column, int count);
  void placeCursor(DisplayPosition at);
  void showCursor(CursorShape shape);
  // The scrolling region set to the whole terminal, where it can be set.
  std::optional<std::string> wholeRegion() const;
  void resetRegion();
  std::string startShape() const;
  // What ends the program's use of the terminal: plain colours, `region`,
  // the cursor of the start and a shown cursor.
  std::string endOfUse(std::string_view region) const;
  std::string cap(const char* name, int p1 = 0, int p2 = 0) const;
  void write();

  Terminal& terminal_;
  TerminalInput& input_;
  const TerminalCapabilities& caps_;
  bool addressable_;
  Palette palette_;
  bool useSetf_;  // PC-ordered setf/setb instead of setaf/setab
  bool erasesInBackground_;
  bool canHide_;
  bool autoWrapKeepsColumn_;  // xenl: after column W the cursor stays until the next glyph
  // The capabilities without parameters, looked up once.
  struct FixedCapabilities {
    std::optional<std::string> cr, cub1, cud1, el, ind, clear, civis, cnorm, cvvis, sgr0, bold, Se;
    bool setsShape = false;   // Ss
    bool setsRegion = false;  // csr
  };
  FixedCapabilities fixed_;

  DisplaySize screen_{};
  std::vector<DisplayCell> cells_;  // what was given, W x H of screen_
  std::string out_;
  bool movedAround_ = false;        // the collected update moves the cursor about
  bool otherOutput_ = false;        // put() notes what another writer drew
  bool inUse_ = false;              // taken, and not lent or released since
  std::optional<Position> cursor_;  // the terminal's, when known
  std::optional<Colours> colours_;  // the terminal's, when known
  std::optional<bool> bold_;        // with eight colours: whether bold is on
  std::optional<bool> cursorShown_;
  std::optional<CursorShape> shapeSent_;  // underline or block, when known
  // Where the collected output holds only drawing (cells, moves, colours,
  // scrolls), and the terminal's state there: a clear makes that drawing
  // pointless, so it is dropped.
  struct DrawingStart {
    std::size_t at = 0;
    std::optional<Position> cursor;
    std::optional<Colours> colours;
    std::optional<bool> bold;
  };
  void markDrawingStart();
  // Blanks put one after another on a line, not yet sent: a long run is
  // erased (el to the end of the line, else ech) rather than drawn.
  struct BlankRun {
    int line;
    int column;
    int count;
    DisplayCell blank;
  };
  void settleBlanks();
  std::optional<BlankRun> blanks_;
  DrawingStart drawingStart_{};
  DisplayPosition wantedAt_{};
  CursorShape wanted_ = CursorShape::hidden;
};

}  // namespace archset
