/*
 * Checks the screen model by running short sequences of operations on a fresh screen and comparing
 * what they leave behind. The table-driven part compares the text of all lines and the cursor, and
 * each row states the full expected result, so an unexpected scroll or wrap shows up even on lines
 * the row is not about. Colours are not visible in that comparison, so separate tests read single
 * cells for them. The last test records the observer's events and checks their order. Most screens
 * are only a few lines high, so that the text area fills and scrolls after a few line ends.
 */
#include "console/screen.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace archset {
namespace {

// The screen's lines as text, trailing blanks dropped.
std::vector<std::string> linesOf(const Screen& screen) {
  std::vector<std::string> lines;
  for (int line = 1; line <= screen.height(); ++line) {
    std::string text = screen.lineText(line);
    // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the line becomes "".
    text.erase(text.find_last_not_of(' ') + 1);
    lines.push_back(text);
  }
  return lines;
}

// One row of the table: the screen size, the operations to run on it, and the state expected
// afterwards.
struct ScreenCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores, as googletest requires.
  const char* name;
  int width;
  int height;
  std::function<void(Screen&)> ops;
  std::vector<std::string> lines;  // all H lines, trailing blanks dropped
  int cursorLine;
  // May be width + 1, which is the pending wrap after a full line.
  int cursorColumn;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScreenCase; without it a failure would print the row as raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenOps : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenOps, LeaveCellsAndCursor) {
  const ScreenCase& c = GetParam();
  Screen screen(c.width, c.height);
  c.ops(screen);
  EXPECT_EQ(linesOf(screen), c.lines);
  EXPECT_EQ(screen.cursorLine(), c.cursorLine);
  EXPECT_EQ(screen.cursorColumn(), c.cursorColumn);
}

// The lengths are chosen against 80 columns: 20 + 60 fills a line exactly, 20 + 70 is ten too
// many, and 80 fills a line alone. Different letters show which text landed where.
const std::string k20(20, 'a');
const std::string k70(70, 'b');
const std::string k60(60, 'c');
const std::string k80(80, 'd');

INSTANTIATE_TEST_SUITE_P(
    Printing, ScreenOps,
    testing::Values(ScreenCase{"FitRuleMovesTextThatDoesNotFit",
                               80,
                               4,
                               [](Screen& s) {
                                 s.print(k20);
                                 s.printLine(k70);
                               },
                               {k20, k70, "", ""},
                               3,
                               1},
                    ScreenCase{"TextThatFitsExactlyStaysOnTheLine",
                               80,
                               4,
                               [](Screen& s) {
                                 s.print(k20);
                                 // 60 bytes for 60 columns: the fit rule asks for more than the
                                 // columns left, so nothing moves and the cursor rests at column
                                 // 81.
                                 s.print(k60);
                               },
                               {k20 + k60, "", "", ""},
                               1,
                               81},
                    ScreenCase{"AtPendingWrapNoColumnIsLeft",
                               80,
                               4,
                               [](Screen& s) {
                                 s.print(k80);
                                 // At column 81 the columns left are 80 - 81 + 1 = 0, so even one
                                 // byte does not fit and the line end comes from print itself.
                                 s.print("x");
                               },
                               {k80, "x", "", ""},
                               2,
                               2},
                    ScreenCase{"EmptyTextNeverTriggersFitRule",
                               10,
                               4,
                               [](Screen& s) {
                                 s.print("abcdefghij");
                                 s.print("");
                               },
                               {"abcdefghij", "", "", ""},
                               1,
                               11},
                    ScreenCase{"FitRuleNotAtColumnOne",
                               10,
                               4,
                               [](Screen& s) { s.print("abcdefghijkl"); },
                               {"abcdefghij", "kl", "", ""},
                               2,
                               3},
                    ScreenCase{"FullWidthPrintLineLeavesNoEmptyLine",
                               80,
                               4,
                               [](Screen& s) {
                                 s.printLine(k80);
                                 s.print("next");
                               },
                               {k80, "next", "", ""},
                               2,
                               5},
                    ScreenCase{"LongTextWrapsToColumnOne",
                               10,
                               4,
                               [](Screen& s) { s.print("0123456789abcdefghijXY"); },
                               {"0123456789", "abcdefghij", "XY", ""},
                               3,
                               3},
                    ScreenCase{"EmptyPrintLineAtColumnOneLeavesEmptyLine",
                               10,
                               4,
                               [](Screen& s) {
                                 s.printLine("");
                                 s.print("a");
                               },
                               {"", "a", "", ""},
                               2,
                               2},
                    ScreenCase{"EmptyPrintLineMidLineEndsIt",
                               10,
                               4,
                               [](Screen& s) {
                                 s.print("ab");
                                 s.printLine("");
                                 s.print("c");
                               },
                               {"ab", "c", "", ""},
                               2,
                               2},
                    ScreenCase{"LineEndOnLastTextLineScrollsTextAreaOnly",
                               10,
                               4,
                               [](Screen& s) {
                                 s.setFunctionKeyLine(KeyLine::shown);
                                 s.printLine("one");
                                 s.printLine("two");
                                 s.printLine("three");
                                 s.print("four");
                               },
                               {"two", "three", "four", "1"},
                               3,
                               5},
                    ScreenCase{"WrapOnLastTextLineScrolls",
                               10,
                               3,
                               [](Screen& s) { s.place("0123456789abcdefghijXY"); },
                               {"abcdefghij", "XY", ""},
                               2,
                               3},
                    ScreenCase{"LineEndOnLineHScrollsAsOnHMinus1",
                               10,
                               4,
                               [](Screen& s) {
                                 s.printLine("one");
                                 s.moveCursor(4, 3);
                                 s.lineEnd();
                                 s.print("x");
                               },
                               {"", "", "x", ""},
                               3,
                               2},
                    ScreenCase{"PlaceHasNoFitRule",
                               10,
                               4,
                               [](Screen& s) {
                                 s.print("abcdefgh");
                                 s.place("123");
                               },
                               {"abcdefgh12", "3", "", ""},
                               2,
                               2},
                    ScreenCase{"ControlCodesAreGlyphs",
                               10,
                               4,
                               [](Screen& s) { s.print("a\rb\nc\x07"); },
                               {"a\rb\nc\x07", "", "", ""},
                               1,
                               7},
                    ScreenCase{"ClearBlanksAndHomes",
                               10,
                               4,
                               [](Screen& s) {
                                 s.printLine("one");
                                 s.print("two");
                                 s.clear();
                               },
                               {"", "", "", ""},
                               1,
                               1},
                    ScreenCase{"ClearRedrawsFunctionKeyLine",
                               16,
                               3,
                               [](Screen& s) {
                                 s.setFunctionKeyLine(KeyLine::shown);
                                 s.print("abc");
                                 s.clear();
                               },
                               {"", "", "1       2"},
                               1,
                               1},
                    ScreenCase{"FunctionKeyLineKeepsCursorAndHidesAgain",
                               16,
                               3,
                               [](Screen& s) {
                                 s.print("abc");
                                 s.setFunctionKeyLine(KeyLine::shown);
                                 s.setFunctionKeyLine(KeyLine::hidden);
                               },
                               {"abc", "", ""},
                               1,
                               4},
                    ScreenCase{"MoveCursorIsClamped",
                               10,
                               4,
                               [](Screen& s) { s.moveCursor(9, 99); },
                               {"", "", "", ""},
                               4,
                               11},
                    ScreenCase{"PlainBytesFollowTheTerminal",
                               10,
                               4,
                               [](Screen& s) {
                                 s.print("abc");
                                 // The first line feed follows a carriage return and lands at
                                 // column 1. The second comes after "XY" and keeps column 3, so
                                 // "Z" stands under the blank after it; the bell between them
                                 // places nothing.
                                 s.followPlain("\r\nXY\x07\nZ");
                               },
                               {"abc", "XY", "  Z", ""},
                               3,
                               4},
                    ScreenCase{"PlainLineFeedAtPendingWrapKeepsLastColumn",
                               10,
                               4,
                               [](Screen& s) {
                                 s.print("0123456789");
                                 s.followPlain("\nZ");
                               },
                               {"0123456789", "         Z", "", ""},
                               2,
                               11},
                    ScreenCase{"PlainLineFeedOnLastTextLineScrolls",
                               10,
                               3,
                               [](Screen& s) {
                                 s.printLine("one");
                                 s.print("two");
                                 s.followPlain("\r\n*");
                               },
                               {"two", "*", ""},
                               2,
                               2}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST(Screen, FunctionKeyLineHasTenCellsOfEightOnEightyColumns) {
  Screen screen(80, 25);
  screen.setFunctionKeyLine(KeyLine::shown);
  // Each label is padded to eight columns, so the two digits of "10" are followed by six blanks
  // where the others have seven.
  EXPECT_EQ(screen.lineText(25),
            "1       2       3       4       5       6       7       8       9       10      ");
}

TEST(Screen, ColoursStayWithTheCellsWritten) {
  Screen screen(10, 4);
  screen.print("a");
  screen.setColor(Color::lightCyan);
  screen.print("b");
  screen.lineEnd();
  screen.lineEnd();
  screen.lineEnd();  // scrolls: line 3 is blank in colour 11
  EXPECT_EQ(screen.cell(1, 1), (Cell{' ', 7, 0}));
  EXPECT_EQ(screen.cell(3, 1), (Cell{' ', 11, 0}));
  screen.moveCursor(1, 1);
  screen.setColor(Color::brightWhite);
  screen.print("c");
  EXPECT_EQ(screen.cell(1, 1), (Cell{'c', 15, 0}));
  EXPECT_EQ(screen.foreground(), Color::brightWhite);
}

TEST(Screen, ScrollMovesColoursWithCells) {
  Screen screen(10, 3);
  screen.setColor(Color::cyan);
  screen.printLine("a");
  screen.setColor(Color::darkGrey);
  screen.printLine("b");
  // The second line end scrolls the two-line text area. "b" moves up in the colour it was written
  // in, 8, and the line scrolled in takes the current colour, also 8, not the earlier 3.
  EXPECT_EQ(screen.cell(1, 1), (Cell{'b', 8, 0}));
  EXPECT_EQ(screen.cell(2, 1), (Cell{' ', 8, 0}));
}

TEST(Screen, ClearTakesTheCurrentColoursEvenOnLineH) {
  Screen screen(10, 4);
  screen.setColor(Color::cyan);
  screen.clear();
  EXPECT_EQ(screen.cell(4, 10), (Cell{' ', 3, 0}));
  EXPECT_EQ(screen.cell(1, 1), (Cell{' ', 3, 0}));
  // The first scroll and write after it leave every other cell as cleared.
  screen.setColor(Color::lightCyan);
  screen.moveCursor(3, 1);
  screen.lineEnd();  // scrolls: line 3 is blank in colour 11
  screen.print("x");
  EXPECT_EQ(screen.cell(3, 1), (Cell{'x', 11, 0}));
  EXPECT_EQ(screen.cell(3, 2), (Cell{' ', 11, 0}));
  EXPECT_EQ(screen.cell(2, 1), (Cell{' ', 3, 0}));
  EXPECT_EQ(screen.cell(4, 1), (Cell{' ', 3, 0}));
}

// Every change reaches the observer, in order, so that a display can follow.
TEST(Screen, ObserverSeesEachChange) {
  // Declared before the screen, so it is destroyed after it and the screen's plain pointer to it
  // stays valid throughout.
  struct Log : ScreenObserver {
    std::vector<std::string> events;
    void cellChanged(int line, int column) override {
      events.push_back(std::to_string(line) + "," + std::to_string(column));
    }
    void textAreaScrolled() override { events.push_back("scroll"); }
    void screenCleared() override { events.push_back("clear"); }
  } log;
  Screen screen(3, 3);
  screen.setObserver(&log);
  screen.clear();
  screen.printLine("ab");
  screen.print("cdef");
  screen.moveCursor(1, 1);
  EXPECT_EQ(log.events, (std::vector<std::string>{"clear", "1,1", "1,2", "2,1", "2,2", "2,3",
                                                  "scroll", "2,1"}));
}

}  // namespace
}  // namespace archset
