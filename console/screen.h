#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/color.h"

namespace archset {

// One character cell of the screen: a byte of the console's code page and
// its colours.
struct Cell {
  unsigned char byte = ' ';
  unsigned char foreground = 7;
  unsigned char background = 0;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// Whether line H shows the function-key labels.
enum class KeyLine { hidden, shown };

// Told of every change of the screen's contents, in the order they happen,
// so that a display can follow the model change by change. Cursor moves and
// colour changes are not reported: they show in the state the model gives.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  // The cell at line, column now holds what Screen::cell gives.
  virtual void cellChanged(int line, int column) = 0;
  // Lines 2..H-1 moved up one line; line H-1 is blank in the current colours.
  virtual void textAreaScrolled() = 0;
  // Every cell is blank in the current colours.
  virtual void screenCleared() = 0;
};

// The text screen as a model, with no input or output of its own: W columns
// by H lines of cells, counted from 1; the text area of lines 1..H-1, in
// which printing and scrolling stay; line H outside it, touched only by
// clear() and the function-key line.
//
// The cursor stands at line 1..H, column 1..W+1: column W+1 is the pending
// wrap after a character was placed in column W; the next character first
// takes a line end.
class Screen {
 public:
  // The largest screen the model holds.
  static constexpr int kMaxWidth = 1000;
  static constexpr int kMaxHeight = 1000;

  // 1 <= width <= kMaxWidth and 2 <= height <= kMaxHeight. Colours of the
  // start: foreground 7 on 0.
  Screen(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // line 1..H, column 1..W.
  const Cell& cell(int line, int column) const;
  // The bytes of a line, all W of them.
  std::string lineText(int line) const;
  int cursorLine() const { return line_; }
  int cursorColumn() const { return column_; }
  Color foreground() const { return static_cast<Color>(foreground_); }
  int background() const { return background_; }
  bool functionKeyLineShown() const { return functionKeyLineShown_; }

  // The observer told of every later change, or null for none.
  void setObserver(ScreenObserver* observer) { observer_ = observer; }

  // The foreground for everything written, cleared or scrolled in from now
  // on. Cells already written keep their colours.
  void setColor(Color foreground);

  // All H lines blank in the current colours, cursor to 1,1; line H shows
  // the function-key line again when it is switched on.
  void clear();

  // The fit rule, then place(): a non-empty text that is longer than the
  // columns left on the line (W - column + 1, none at W+1) starts with a
  // line end when the cursor is not at column 1.
  void print(std::string_view text);
  // print, then a line end.
  void printLine(std::string_view text);

  // Places each byte at the cursor in the current colours, as its glyph
  // (control codes included), the cursor one column on; at column W+1 a
  // line end comes first. No fit rule.
  void place(std::string_view bytes);

  // Column 1 of the next line. On line H-1 the text area scrolls up one
  // line instead and the cursor goes to column 1 of line H-1; on line H
  // (outside the text area, where only an explicit move puts the cursor) it
  // acts as on line H-1. Line H never scrolls.
  void lineEnd();

  // Puts the cursor at line (1..H), column (1..W+1); values outside these
  // ranges are taken as the nearest inside.
  void moveCursor(int line, int column);

  // Line H shows the function-key labels (W/8 cells of eight columns: key
  // number, blank label, a blank) in the current colours, or, switched off,
  // blanks in the current colours. The cursor stays.
  void setFunctionKeyLine(KeyLine keyLine);

  // Follows what a terminal does with plain bytes written at the cursor:
  // CR to column 1; LF one line down with the column kept (W+1 becomes W,
  // the pending wrap is over), scrolling the text area on line H-1 and
  // staying on line H; BEL leaves the screen alone; every other byte is
  // placed as place() does.
  void followPlain(std::string_view bytes);

 private:
  Cell& at(int line, int column);
  // The cells of a screen that is all clearedTo_, before the first change.
  void makeCells();
  Cell blank() const;
  void setCell(int line, int column, unsigned char byte);
  void scrollTextArea();
  void drawFunctionKeyLine();

  int width_;
  int height_;
  // While allCleared_, every cell is clearedTo_ and cells_ is not used: a
  // screen that is cleared and never written to (the help written to a
  // file) sets no cells at all.
  std::vector<Cell> cells_;
  Cell clearedTo_;  // at first a blank in the colours of the start
  bool allCleared_ = true;
  int line_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  bool functionKeyLineShown_ = false;
  ScreenObserver* observer_ = nullptr;
};

}  // namespace archset
