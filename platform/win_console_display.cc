/*
 * Keeps the screen as a grid of cells in memory and sends changed lines to the Windows console as
 * one block. Drawing calls alter the grid and widen a single range of dirty lines; flush() turns
 * that range into glyphs and attributes, writes it at the window's origin in the screen buffer and
 * then places the cursor. Positions count from 1 here and from 0 in the console's coordinates.
 * noteConsoleStart() has to run before the constructor, because the output handle is null until
 * then and the window cannot be measured.
 */
#include "platform/win_console_display.h"

#include <windows.h>

#include <algorithm>

#include "platform/cp437.h"
#include "platform/win_console_state.h"
#include "platform/win_text.h"

namespace archset {
namespace {

HANDLE output() {
  return consoleOutput();
}

HANDLE input() {
  return ::GetStdHandle(STD_INPUT_HANDLE);
}

// Cursor sizes, in percent of the cell: the bottom scan line, and the lower
// half.
constexpr DWORD kUnderlineSize = 13;
constexpr DWORD kBlockSize = 50;

}  // namespace

// Every glyph of code page 437 lies below U+10000, so one UTF-16 unit holds it.
wchar_t cp437Glyph(unsigned char byte) {
  return static_cast<wchar_t>(cp437CodePoint(byte));
}

// Foreground 14 on background 1 gives 0x1E; the masks keep a larger colour number from spilling
// into the other half.
unsigned short consoleAttribute(const DisplayCell& cell) {
  return static_cast<unsigned short>((cell.foreground & 0x0F) | ((cell.background & 0x0F) << 4));
}

WinConsoleDisplay::WinConsoleDisplay() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output(), &info)) {
    // The window's edges are inclusive: Left 0 and Right 79 make 80 columns.
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (width > 0 && height > 0) size_ = {width, height};
    originLeft_ = info.srWindow.Left;
    originTop_ = info.srWindow.Top;
  }
  screen_ = size_;
  cells_.assign(static_cast<std::size_t>(screen_.width * screen_.height), DisplayCell{});
}

DisplayCell& WinConsoleDisplay::cell(int line, int column) {
  return cells_[static_cast<std::size_t>((line - 1) * screen_.width + (column - 1))];
}

void WinConsoleDisplay::markDirty(int firstLine, int lastLine) {
  if (otherOutput_) return;  // the other writer has drawn it on the console already
  if (dirtyFirst_ == 0) {
    dirtyFirst_ = firstLine;
    dirtyLast_ = lastLine;
  } else {
    dirtyFirst_ = std::min(dirtyFirst_, firstLine);
    dirtyLast_ = std::max(dirtyLast_, lastLine);
  }
}

void WinConsoleDisplay::put(DisplayPosition at, DisplayCell value) {
  if (at.line < 1 || at.line > screen_.height || at.column < 1 || at.column > screen_.width) return;
  cell(at.line, at.column) = value;
  markDirty(at.line, at.line);
}

void WinConsoleDisplay::clear(DisplayCell blank) {
  std::fill(cells_.begin(), cells_.end(), blank);
  markDirty(1, screen_.height);
}

void WinConsoleDisplay::scrollTextArea(DisplayCell blank) {
  const auto width = static_cast<std::size_t>(screen_.width);
  const int last = screen_.height - 1;  // the text area's last line
  if (last < 1) return;
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(width),
            cells_.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(last)),
            cells_.begin());
  std::fill_n(
      cells_.begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(last - 1)),
      width, blank);
  markDirty(1, last);
}

// Only remembered; the console's cursor follows at the next flush().
void WinConsoleDisplay::setCursor(DisplayPosition at, CursorShape shape) {
  cursor_ = at;
  shape_ = shape;
}

void WinConsoleDisplay::placeCursor(DisplayPosition at, CursorShape shape) {
  CONSOLE_CURSOR_INFO info{};
  // The console refuses a size outside 1 to 100, so a hidden cursor is given one too.
  info.dwSize = shape == CursorShape::block ? kBlockSize : kUnderlineSize;
  info.bVisible = shape != CursorShape::hidden;
  ::SetConsoleCursorInfo(output(), &info);
  const int column = std::clamp(at.column, 1, screen_.width);  // W+1 shows in column W
  const int line = std::clamp(at.line, 1, screen_.height);
  ::SetConsoleCursorPosition(output(), COORD{static_cast<SHORT>(originLeft_ + column - 1),
                                             static_cast<SHORT>(originTop_ + line - 1)});
}

// The cursor is placed even when no line is dirty, so a setCursor() alone still shows.
void WinConsoleDisplay::flush() {
  if (dirtyFirst_ != 0) {
    const int lines = dirtyLast_ - dirtyFirst_ + 1;
    std::vector<CHAR_INFO> block(static_cast<std::size_t>(lines * screen_.width));
    for (int line = dirtyFirst_; line <= dirtyLast_; ++line) {
      for (int column = 1; column <= screen_.width; ++column) {
        const DisplayCell& from = cell(line, column);
        CHAR_INFO& to =
            block[static_cast<std::size_t>((line - dirtyFirst_) * screen_.width + column - 1)];
        to.Char.UnicodeChar = cp437Glyph(from.byte);
        to.Attributes = consoleAttribute(from);
      }
    }
    SMALL_RECT area{originLeft_, static_cast<SHORT>(originTop_ + dirtyFirst_ - 1),
                    static_cast<SHORT>(originLeft_ + screen_.width - 1),
                    static_cast<SHORT>(originTop_ + dirtyLast_ - 1)};
    ::WriteConsoleOutputW(output(), block.data(),
                          COORD{static_cast<SHORT>(screen_.width), static_cast<SHORT>(lines)},
                          COORD{0, 0}, &area);
    dirtyFirst_ = dirtyLast_ = 0;
  }
  placeCursor(cursor_, shape_);
}

// The flush comes first because it moves the cursor to its own place, and because markDirty()
// ignores changes once otherOutput_ is set.
void WinConsoleDisplay::beginOtherOutput(DisplayPosition at, DisplayCell colours) {
  flush();
  placeCursor(at, shape_);
  ::SetConsoleTextAttribute(output(), consoleAttribute(colours));
  otherOutput_ = true;
}

void WinConsoleDisplay::endOtherOutput() {
  otherOutput_ = false;
}

void WinConsoleDisplay::enterProgramModes() {
  // Every key an event, Ctrl-C among them; nothing echoed or edited.
  ::SetConsoleMode(input(), ENABLE_EXTENDED_FLAGS);
  // Others' bytes (the report, "*Break*") as text: line ends, the bell.
  ::SetConsoleMode(output(), ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
  ::SetConsoleOutputCP(kProgramCodePage);
  ::SetConsoleCP(kProgramCodePage);
}

// The screen never exceeds the window. The fresh cells are not marked dirty, so nothing is drawn
// until a later call changes them.
void WinConsoleDisplay::take(DisplaySize screen) {
  screen_ = {std::min(screen.width, size_.width), std::min(screen.height, size_.height)};
  cells_.assign(static_cast<std::size_t>(screen_.width * screen_.height), DisplayCell{});
  enterProgramModes();
  shape_ = CursorShape::hidden;
  placeCursor(cursor_, shape_);
}

// The cursor is set after the start state, which would otherwise overwrite its shape. shape_ is
// untouched, so the next flush() brings the program's shape back.
void WinConsoleDisplay::lend(DisplayPosition at) {
  flush();
  putConsoleStartBack();
  placeCursor(at, CursorShape::underline);
}

// Draws nothing: the cells still hold what they held before lend(). If the window cannot be read,
// the old origin stays.
std::optional<DisplayPosition> WinConsoleDisplay::takeBack() {
  enterProgramModes();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output(), &info)) return std::nullopt;
  // The command may have scrolled the window along the buffer: the screen
  // is the window as it stands now.
  originLeft_ = info.srWindow.Left;
  originTop_ = info.srWindow.Top;
  DisplayPosition at{info.dwCursorPosition.Y - originTop_ + 1,
                     info.dwCursorPosition.X - originLeft_ + 1};
  at.line = std::clamp(at.line, 1, screen_.height);
  at.column = std::clamp(at.column, 1, screen_.width);
  return at;
}

// Unlike lend(), this only moves the cursor, so it keeps the size and visibility it had at the
// start.
void WinConsoleDisplay::release(DisplayPosition at) {
  flush();
  putConsoleStartBack();
  const int column = std::clamp(at.column, 1, screen_.width);
  const int line = std::clamp(at.line, 1, screen_.height);
  ::SetConsoleCursorPosition(output(), COORD{static_cast<SHORT>(originLeft_ + column - 1),
                                             static_cast<SHORT>(originTop_ + line - 1)});
}

void WinConsoleDisplay::redraw() {
  markDirty(1, screen_.height);
  flush();
}

}  // namespace archset
