/*
 * Drives a Screen with a renderer observing it and compares, byte for byte, the terminal sequences
 * collected for a change. Output from the setup steps is drained with takeOutput() first, so an
 * expectation covers only the step under test. Draining drops bytes but not the renderer's
 * knowledge of colours and cursor, which is why many expectations begin with a bare glyph.
 */
#include "console/terminal_renderer.h"

#include <string>

#include <gtest/gtest.h>

namespace archset {
namespace {

// A screen of 10 columns by 4 lines drawn by a renderer that has taken the
// terminal (region 1..3, cursor hidden) and been drained.
class Renderer : public testing::Test {
 protected:
  Renderer() {
    screen.setObserver(&renderer);
    renderer.take();
    EXPECT_EQ(renderer.takeOutput(), "\x1b[1;3r\x1b[?25l");
  }

  // The screen stays declared before the renderer, which refers to it: members are built in this
  // order and destroyed in reverse.
  Screen screen{10, 4};
  TerminalRenderer renderer{screen};
};

TEST(Sgr, MapsAllSixteenPcColoursToAnsi) {
  // PC colours keep blue in bit 0 and red in bit 2, ANSI the other way round: 1 gives 34 and 4
  // gives 31. Colours from 8 up take the bright range, so 9 gives 94.
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(sgrFor(colour, 0), "\x1b[0;" + std::to_string(expected[colour]) + ";40m") << colour;
  }
  EXPECT_EQ(sgrFor(7, 1), "\x1b[0;37;44m");
}

TEST_F(Renderer, ClearSetsColoursHomesAndErases) {
  screen.clear();
  // The colours go first because xterm-style terminals erase with the background colour then in
  // force.
  EXPECT_EQ(renderer.takeOutput(), "\x1b[0;37;40m\x1b[H\x1b[2J");
}

TEST_F(Renderer, ColouredPrintSendsColoursOnlyWhenTheyChange) {
  screen.clear();
  renderer.takeOutput();
  screen.setColor(Color::lightCyan);
  screen.print("Hi");
  screen.print("!");
  screen.setColor(Color::darkGrey);
  screen.print("x");
  EXPECT_EQ(renderer.takeOutput(), "\x1b[0;96;40mHi!\x1b[0;90;40mx");
}

TEST_F(Renderer, LineEndsMoveWithCrLfAndScrollByLineFeedInRegion) {
  screen.clear();
  renderer.takeOutput();
  screen.printLine("a");
  screen.printLine("b");
  screen.printLine("c");  // line end on line 3 = H-1: the region scrolls
  screen.print("d");
  EXPECT_EQ(renderer.takeOutput(), "a\r\nb\r\nc\n\rd");
  EXPECT_EQ(screen.lineText(3), "d         ");
}

TEST_F(Renderer, ScrollFromElsewhereMovesToLastTextLineFirst) {
  screen.clear();
  screen.moveCursor(3, 4);
  renderer.takeOutput();
  screen.lineEnd();
  // A line feed scrolls only on the region's last line, here 3, so the move comes before it.
  EXPECT_EQ(renderer.takeOutput(), "\x1b[3;1H\n");
}

// After column W the terminal's own wrap is not relied on.
TEST_F(Renderer, WrapPositionsExplicitly) {
  screen.clear();
  renderer.takeOutput();
  screen.print("0123456789ab");
  EXPECT_EQ(renderer.takeOutput(), "0123456789\r\nab");
}

TEST_F(Renderer, GlyphsAreCp437InUtf8) {
  screen.clear();
  renderer.takeOutput();
  // The explicit length keeps the final NUL, which draws as a blank; 0x0D is a glyph here, not a
  // carriage return.
  screen.print(std::string("\x01\xB3\x0D\x00", 4));
  EXPECT_EQ(renderer.takeOutput(), "\xE2\x98\xBA\xE2\x94\x82\xE2\x99\xAA ");
}

TEST_F(Renderer, FunctionKeyLineGoesToLineHAndCursorReturns) {
  // Sixteen columns hold two key fields of eight, which keeps the expected line short.
  Screen wide(16, 3);
  TerminalRenderer r(wide);
  wide.setObserver(&r);
  r.take();
  wide.clear();
  wide.print("ab");
  r.setCursorShape(CursorShape::underline);
  r.takeOutput();
  wide.setFunctionKeyLine(KeyLine::shown);
  EXPECT_EQ(r.takeOutput(), "\x1b[?25l\x1b[3;1H1       2       \x1b[1;3H\x1b[?25h");
}

TEST_F(Renderer, CursorIsHiddenWhileDrawingAndShownAtTheCursorAfter) {
  screen.clear();
  renderer.takeOutput();
  renderer.setCursorShape(CursorShape::block);
  EXPECT_EQ(renderer.takeOutput(), "\x1b[2 q\x1b[?25h");
  screen.place("a");
  EXPECT_EQ(renderer.takeOutput(), "\x1b[?25la\x1b[?25h");
  screen.moveCursor(2, 5);
  EXPECT_EQ(renderer.takeOutput(), "\x1b[2;5H");
  renderer.setCursorShape(CursorShape::underline);
  EXPECT_EQ(renderer.takeOutput(), "\x1b[4 q");
  renderer.setCursorShape(CursorShape::hidden);
  EXPECT_EQ(renderer.takeOutput(), "\x1b[?25l");
  screen.place("b");
  EXPECT_EQ(renderer.takeOutput(), "b");
}

// At the pending wrap the terminal is left after the glyph in column W, so
// the next byte another writer sends wraps as the screen's would.
TEST_F(Renderer, PlaceCursorAtPendingWrapResendsLastGlyph) {
  screen.clear();
  screen.setColor(Color::cyan);
  screen.print("0123456789");
  // Changing the colour after printing shows that the 9 is sent again in its own cyan, and the new
  // colour only after it.
  screen.setColor(Color::brightWhite);
  renderer.takeOutput();
  renderer.forgetCursor();
  renderer.placeCursor();
  EXPECT_EQ(renderer.takeOutput(), "\x1b[1;10H9\x1b[0;97;40m");
}

TEST_F(Renderer, ReleaseForCommandShowsUnderlineAtOutputPosition) {
  screen.clear();
  screen.print("abc");
  renderer.takeOutput();
  renderer.lend();
  // Resetting the scroll region homes the terminal's cursor, so the position has to be sent after
  // it.
  EXPECT_EQ(renderer.takeOutput(), "\x1b[r\x1b[4 q\x1b[?25h\x1b[1;4H");
}

TEST_F(Renderer, ReleaseAtEndResetsEverything) {
  screen.clear();
  screen.printLine("abc");
  renderer.takeOutput();
  renderer.release();
  EXPECT_EQ(renderer.takeOutput(), "\x1b[r\r\n\x1b[0m\x1b[0 q\x1b[?25h");
}

}  // namespace
}  // namespace archset
