/*
 * Turns changes of a Screen into escape sequences, collected in out_ until takeOutput hands them
 * over. Cursor, colours, visibility and shape are remembered as the terminal should have them, so
 * that sequences without effect are left out; an empty value means unknown and forces sending.
 * Cells are read from the Screen while drawing, so it must already hold the new contents. After
 * lend or release, take or redraw has to set the scroll region again before more is drawn.
 */
#include "console/terminal_renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace archset {

namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kResetScrollRegion = "\x1b[r";  // homes the cursor
constexpr std::string_view kResetColours = "\x1b[0m";
constexpr std::string_view kUnderlineShape = "\x1b[4 q";
constexpr std::string_view kBlockShape = "\x1b[2 q";
constexpr std::string_view kDefaultShape = "\x1b[0 q";
constexpr std::string_view kHomeAndErase = "\x1b[H\x1b[2J";

// PC colours are numbered blue = 1, green = 2, red = 4; ANSI red = 1,
// green = 2, blue = 4.
int ansiIndex(int pc) {
  // Bits 0 and 2 change places and bit 1 stays: 1 becomes 4, and 6 becomes 3.
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

}  // namespace

// Bit 3 selects the bright codes: 15 on 1 gives 0;97;44. The leading 0 clears earlier attributes.
std::string sgrFor(int foreground, int background) {
  int fg = ((foreground & 8) ? 90 : 30) + ansiIndex(foreground & 7);
  int bg = ((background & 8) ? 100 : 40) + ansiIndex(background & 7);
  return std::string(kCsi) + "0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

TerminalRenderer::TerminalRenderer(const Screen& screen) : screen_(screen) {}

void TerminalRenderer::forgetAll() {
  cursor_.reset();
  colours_.reset();
  cursorShown_.reset();
  shapeSent_.reset();
}

void TerminalRenderer::forgetCursor() {
  cursor_.reset();
}

void TerminalRenderer::hideForDrawing() {
  // An unknown state also differs from false, so the sequence is sent then too.
  if (cursorShown_ != false) {
    out_ += kHideCursor;
    cursorShown_ = false;
  }
}

void TerminalRenderer::moveTo(int line, int column) {
  // With a wrap pending the next glyph would land on the following line, so the position never
  // counts as reached.
  if (cursor_ && !cursor_->wrapPending && cursor_->line == line && cursor_->column == column) {
    return;
  }
  if (cursor_ && column == 1 && cursor_->line == line) {
    out_ += '\r';
  } else if (cursor_ && column == 1 && cursor_->line + 1 == line && line <= screen_.height() - 1) {
    // A line feed above the region's last line moves down without scrolling.
    out_ += "\r\n";
  } else {
    out_ += kCsi;
    out_ += std::to_string(line);
    out_ += ';';
    out_ += std::to_string(column);
    out_ += 'H';
  }
  cursor_ = Position{line, column, false};
}

void TerminalRenderer::setColours(Colours colours) {
  if (colours_ == colours) return;
  out_ += sgrFor(colours.foreground, colours.background);
  colours_ = colours;
}

void TerminalRenderer::putGlyph(int line, int column) {
  const Cell& cell = screen_.cell(line, column);
  moveTo(line, column);
  setColours({cell.foreground, cell.background});
  out_ += cp437Utf8(cell.byte);
  if (column < screen_.width()) {
    cursor_ = Position{line, column + 1, false};
  } else {
    // The terminal stays in the last column until another glyph comes; moveTo then places that
    // glyph explicitly.
    cursor_ = Position{line, column, true};
  }
}

void TerminalRenderer::cellChanged(int line, int column) {
  hideForDrawing();
  putGlyph(line, column);
}

void TerminalRenderer::textAreaScrolled() {
  hideForDrawing();
  // The line scrolled in is erased in the terminal's current background.
  setColours({colorNumber(screen_.foreground()), screen_.background()});
  const int last = screen_.height() - 1;
  // A line feed here scrolls and keeps the column, so cursor_ stays right.
  if (cursor_ && cursor_->line == last && !cursor_->wrapPending) {
    out_ += '\n';
  } else {
    moveTo(last, 1);
    out_ += '\n';
  }
}

void TerminalRenderer::screenCleared() {
  hideForDrawing();
  // Set before the erase, which fills the screen with the current background.
  setColours({colorNumber(screen_.foreground()), screen_.background()});
  out_ += kHomeAndErase;
  cursor_ = Position{1, 1, false};
}

void TerminalRenderer::take() {
  forgetAll();
  out_ += kCsi;
  out_ += "1;";
  out_ += std::to_string(screen_.height() - 1);
  out_ += 'r';
  cursor_ = Position{1, 1, false};  // setting the region homes the cursor
  hideForDrawing();
}

void TerminalRenderer::redraw() {
  // Pending output can go: take forgets the state it led to, and every cell is sent again.
  out_.clear();
  take();
  for (int line = 1; line <= screen_.height(); ++line) {
    for (int column = 1; column <= screen_.width(); ++column)
      putGlyph(line, column);
  }
}

void TerminalRenderer::placeCursor() {
  const int line = screen_.cursorLine();
  const int column = screen_.cursorColumn();
  if (column <= screen_.width()) {
    moveTo(line, column);
    return;
  }
  // A column past the width stands for a pending wrap. On 80 columns, column 81 is reached by
  // drawing the glyph in column 80 again, unless the terminal is already in that state.
  if (cursor_ && cursor_->wrapPending && cursor_->line == line) return;
  putGlyph(line, screen_.width());
  // The glyph was sent in its cell's colours; what follows should use the screen's current ones.
  setColours({colorNumber(screen_.foreground()), screen_.background()});
}

void TerminalRenderer::lend() {
  // Must precede placeCursor, because resetting the region homes the cursor.
  out_ += kResetScrollRegion;
  cursor_ = Position{1, 1, false};
  sendShape(CursorShape::underline);
  if (cursorShown_ != true) out_ += kShowCursor;
  placeCursor();
  forgetAll();
  // Keeps takeOutput from adding cursor sequences until a shape is set again.
  wanted_ = CursorShape::hidden;
}

void TerminalRenderer::release() {
  out_ += kResetScrollRegion;
  cursor_ = Position{1, 1, false};
  placeCursor();
  // Comes after placeCursor, which may draw a glyph and set colours.
  out_ += kResetColours;
  out_ += kDefaultShape;
  out_ += kShowCursor;
  forgetAll();
  wanted_ = CursorShape::hidden;
}

void TerminalRenderer::sendShape(CursorShape shape) {
  if (shapeSent_ == shape) return;
  out_ += shape == CursorShape::block ? kBlockShape : kUnderlineShape;
  shapeSent_ = shape;
}

void TerminalRenderer::setCursorShape(CursorShape shape) {
  wanted_ = shape;
  // Hiding is sent at once, while showing waits for takeOutput, so the cursor appears only after
  // the drawing and in its final place.
  if (shape == CursorShape::hidden && cursorShown_ != false) {
    out_ += kHideCursor;
    cursorShown_ = false;
  }
}

std::string TerminalRenderer::takeOutput() {
  if (wanted_ != CursorShape::hidden) {
    sendShape(wanted_);
    placeCursor();
    if (cursorShown_ != true) {
      out_ += kShowCursor;
      cursorShown_ = true;
    }
  }
  std::string out;
  // Leaves out_ empty but keeps the remembered state, which counts these bytes as sent; they must
  // reach the terminal in order.
  out.swap(out_);
  return out;
}

}  // namespace archset
