/*
 * Keeps a grid of character cells with a cursor and turns text into cell changes. Printed text
 * goes through the fit rule and then byte by byte into cells; a line end, asked for or forced by a
 * full line, moves the cursor down or scrolls the text area. After a clear the grid is held as one
 * sample cell until the first write or scroll fills it in. The cells are changed first and the
 * observer told afterwards, so what it reads back is already the new content.
 */
#include "console/screen.h"

#include <algorithm>
#include <cassert>

namespace archset {

namespace {

constexpr int kFunctionKeyCellWidth = 8;

}  // namespace

// A height of at least 2 leaves one text line above line H, so height_ - 1 is a valid line
// everywhere below.
Screen::Screen(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 2)) {}

const Cell& Screen::cell(int line, int column) const {
  assert(line >= 1 && line <= height_ && column >= 1 && column <= width_);
  if (allCleared_) return clearedTo_;
  line = std::clamp(line, 1, height_);
  column = std::clamp(column, 1, width_);
  return cells_[static_cast<std::size_t>(line - 1) * width_ + (column - 1)];
}

// The grid has to be filled in first: while allCleared_ holds, cell() returns clearedTo_ itself,
// and writing through that reference would change the whole screen at once.
Cell& Screen::at(int line, int column) {
  makeCells();
  return const_cast<Cell&>(static_cast<const Screen&>(*this).cell(line, column));
}

void Screen::makeCells() {
  if (!allCleared_) return;
  cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), clearedTo_);
  allCleared_ = false;
}

std::string Screen::lineText(int line) const {
  std::string text;
  text.reserve(width_);
  for (int column = 1; column <= width_; ++column)
    text.push_back(cell(line, column).byte);
  return text;
}

Cell Screen::blank() const {
  return Cell{' ', static_cast<unsigned char>(foreground_),
              static_cast<unsigned char>(background_)};
}

void Screen::setCell(int line, int column, unsigned char byte) {
  at(line, column) =
      Cell{byte, static_cast<unsigned char>(foreground_), static_cast<unsigned char>(background_)};
  if (observer_) observer_->cellChanged(line, column);
}

void Screen::setColor(Color foreground) {
  foreground_ = colorNumber(foreground) & 15;
}

void Screen::clear() {
  clearedTo_ = blank();
  allCleared_ = true;
  line_ = 1;
  column_ = 1;
  // Told before the function-key line is drawn, so that its cell changes come after the clear and
  // are not wiped by it.
  if (observer_) observer_->screenCleared();
  if (functionKeyLineShown_) drawFunctionKeyLine();
}

void Screen::print(std::string_view text) {
  int columnsLeft = width_ - column_ + 1;
  // With 80 columns and the cursor at column 21, 60 columns are left: 60 bytes stay on the line,
  // 61 start a new one.
  if (!text.empty() && column_ != 1 && text.size() > static_cast<std::size_t>(columnsLeft)) {
    lineEnd();
  }
  place(text);
}

void Screen::printLine(std::string_view text) {
  print(text);
  lineEnd();
}

void Screen::place(std::string_view bytes) {
  for (char byte : bytes) {
    if (column_ > width_) lineEnd();
    setCell(line_, column_, static_cast<unsigned char>(byte));
    ++column_;
  }
}

void Screen::lineEnd() {
  if (line_ >= height_ - 1) {
    scrollTextArea();
    line_ = height_ - 1;
  } else {
    ++line_;
  }
  column_ = 1;
}

void Screen::scrollTextArea() {
  makeCells();
  const std::size_t lineCells = static_cast<std::size_t>(width_);
  auto textAreaEnd = cells_.begin() + static_cast<std::ptrdiff_t>(lineCells * (height_ - 1));
  // Source and destination overlap; a forward copy is correct because the destination starts one
  // line before the source.
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(lineCells), textAreaEnd, cells_.begin());
  std::fill(textAreaEnd - static_cast<std::ptrdiff_t>(lineCells), textAreaEnd, blank());
  if (observer_) observer_->textAreaScrolled();
}

void Screen::moveCursor(int line, int column) {
  line_ = std::clamp(line, 1, height_);
  column_ = std::clamp(column, 1, width_ + 1);
}

void Screen::setFunctionKeyLine(KeyLine keyLine) {
  const bool shown = keyLine == KeyLine::shown;
  functionKeyLineShown_ = shown;
  if (shown) {
    drawFunctionKeyLine();
  } else {
    for (int column = 1; column <= width_; ++column)
      setCell(height_, column, ' ');
  }
}

void Screen::drawFunctionKeyLine() {
  // Each cell: the key number, then its label (blank: no key has one),
  // then a blank separator; eight columns in all.
  std::string text;
  text.reserve(width_);
  const int keys = width_ / kFunctionKeyCellWidth;
  for (int key = 1; key <= keys; ++key) {
    std::string cellText = std::to_string(key);
    cellText.resize(kFunctionKeyCellWidth, ' ');
    text += cellText;
  }
  text.resize(width_, ' ');
  for (int column = 1; column <= width_; ++column) {
    setCell(height_, column, static_cast<unsigned char>(text[column - 1]));
  }
}

void Screen::followPlain(std::string_view bytes) {
  for (char byte : bytes) {
    switch (byte) {
      case '\r':
        column_ = 1;
        break;
      case '\n':
        if (line_ == height_ - 1) {
          scrollTextArea();
        } else if (line_ < height_ - 1) {
          ++line_;
        }
        // Ends a pending wrap: on 10 columns, column 11 becomes 10, so the next byte overwrites
        // column 10 of the new line.
        column_ = std::min(column_, width_);
        break;
      case '\a':
        break;
      default:
        place(std::string_view(&byte, 1));
        break;
    }
  }
}

}  // namespace archset
