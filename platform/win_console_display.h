#pragma once

#include <vector>

#include "platform/display.h"

namespace archset {

// The UTF-16 glyph the PC shows for a byte of code page 437 (01 is U+263A,
// 7F U+2302, 00 a blank).
wchar_t cp437Glyph(unsigned char byte);

// The console attribute of a cell's colours: the PC's colour numbers are
// the console's own bits (1 blue, 2 green, 4 red, 8 bright; background the
// same, four bits up).
unsigned short consoleAttribute(const DisplayCell& cell);

// The Windows console as the display (its screen as consoleOutput() in
// platform/win_console_state.h gives it), through the console API: the cells
// with WriteConsoleOutputW (each byte as its code-page-437 glyph, colours
// as attributes), the cursor with SetConsoleCursorPosition and
// SetConsoleCursorInfo (an underline, a block over half the cell in insert
// mode, hidden). The screen is the visible window of the console at start;
// the text area scrolls in the cells kept here, line H never moves. The
// console's modes, attributes, cursor and code pages of the start
// (platform/win_console_state.h) come back at lend() and release(). In the
// program's use the input gives every key as an event (no processed input:
// Ctrl-C too is a key), and the output takes others' bytes in code page
// 437.
class WinConsoleDisplay final : public Display {
 public:
  WinConsoleDisplay();

  DisplaySize size() const override { return size_; }
  bool addressable() const override { return true; }

  void put(DisplayPosition at, DisplayCell cell) override;
  void clear(DisplayCell blank) override;
  void scrollTextArea(DisplayCell blank) override;
  void setCursor(DisplayPosition at, CursorShape shape) override;
  void flush() override;

  void appendText(std::string_view) override {}
  void eraseText(int) override {}
  void freshLine() override {}

  void beginOtherOutput(DisplayPosition at, DisplayCell colours) override;
  void endOtherOutput() override;

  void take(DisplaySize screen) override;
  void lend(DisplayPosition at) override;
  std::optional<DisplayPosition> takeBack() override;
  void release(DisplayPosition at) override;

  bool continued() override { return false; }
  void redraw() override;

 private:
  DisplayCell& cell(int line, int column);
  void markDirty(int firstLine, int lastLine);
  void placeCursor(DisplayPosition at, CursorShape shape);
  void enterProgramModes();

  DisplaySize size_;
  DisplaySize screen_;
  short originLeft_ = 0;  // the window's place in the screen buffer
  short originTop_ = 0;
  std::vector<DisplayCell> cells_;
  int dirtyFirst_ = 0;  // lines to send at the flush, 0 when none
  int dirtyLast_ = 0;
  DisplayPosition cursor_;
  CursorShape shape_ = CursorShape::hidden;
  bool otherOutput_ = false;
};

}  // namespace archset
