#include "console/terminal_display.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/fake_terminal_display.h"

namespace archset {
namespace {

constexpr DisplayCell kBlank{' ', 7, 0};

DisplayCell glyph(char byte, unsigned char foreground = 7) {
  return DisplayCell{static_cast<unsigned char>(byte), foreground, 0};
}

// A display of 10 columns by 4 lines on a fake terminal with the entry
// given, taken (region 1..3, cursor hidden) and its record forgotten.
struct Shown {
  explicit Shown(FakeCapabilities entry = FakeCapabilities::xterm256())
      : terminal({10, 4}, std::move(entry)) {
    display().take({10, 4});
    display().flush();
    terminal.clearRecord();
  }
  TerminalDisplay& display() { return terminal.display; }
  // What one flush sends.
  std::string flushed() {
    display().flush();
    std::string out = terminal.output();
    EXPECT_LE(terminal.writes.size(), 1u);
    terminal.clearRecord();
    return out;
  }
  // Blank screen in 7 on 0, the cursor shown as an underline at 1,1.
  void clearedWithCursor() {
    display().clear(kBlank);
    display().setCursor({1, 1}, CursorShape::underline);
    flushed();
  }
  void type(std::string_view text, int line, int column) {
    for (char byte : text)
      display().put({line, column++}, glyph(byte));
    display().setCursor({line, column}, CursorShape::underline);
  }
  FakeTerminalDisplay terminal;
};

struct Entry {
  const char* name;
  FakeCapabilities capabilities;
};

std::vector<Entry> entries() {
  return {{"xterm-256color", FakeCapabilities::xterm256()},
          {"linux", FakeCapabilities::linuxConsole()},
          {"vt220", FakeCapabilities::vt220()},
          {"vt100", FakeCapabilities::vt100()}};
}

TEST(TerminalDisplay, TakeSetsTheRegionHidesTheCursorAndNamesTheReset) {
  struct Row {
    const char* name;
    FakeCapabilities entry;
    std::string take;
    std::string reset;
  } rows[] = {
      {"xterm-256color", FakeCapabilities::xterm256(), "\x1b[1;3r\x1b[?25l",
       "\x1b(B\x1b[m\x1b[1;4r\x1b[0 q\x1b[?12l\x1b[?25h"},
      {"linux", FakeCapabilities::linuxConsole(), "\x1b[1;3r\x1b[?25l\x1b[?1c",
       "\x1b[m\x0f\x1b[1;4r\x1b[?25h\x1b[?0c"},
      {"vt100", FakeCapabilities::vt100(), "\x1b[1;3r", "\x1b[m\x0f\x1b[1;4r"},
      {"dumb", FakeCapabilities::dumb(), "", ""},
  };
  for (Row& row : rows) {
    FakeTerminalDisplay terminal({10, 4}, row.entry);
    terminal.display.take({10, 4});
    terminal.display.flush();
    EXPECT_EQ(terminal.output(), row.take) << row.name;
    EXPECT_EQ(terminal.resetSequence, row.reset) << row.name;
    EXPECT_EQ(terminal.calls.front(), "take") << row.name;
  }
}

// Bright colours as sixteen colours, as bold with eight, not at all without
// colour; a colour is sent only when it changes.
TEST(TerminalDisplay, ColoursFollowTheEntry) {
  struct Row {
    const char* name;
    FakeCapabilities entry;
    std::string drawn;
  } rows[] = {
      {"xterm-256color", FakeCapabilities::xterm256(),
       "\x1b(B\x1b[m\x1b[97m\x1b[40ma\x1b[90mb\x1b[37mcd\x1b[96me"},
      {"linux", FakeCapabilities::linuxConsole(),
       "\x1b[m\x0f\x1b[1m\x1b[37m\x1b[40ma\x1b[30mb\x1b[m\x0f\x1b[37m\x1b[40mcd\x1b[1m\x1b[36me"},
      {"vt100", FakeCapabilities::vt100(), "abcde"},
  };
  for (Row& row : rows) {
    Shown s(row.entry);
    const unsigned char colours[] = {15, 8, 7, 7, 11};
    for (int i = 0; i < 5; ++i)
      s.display().put({1, 1 + i}, glyph(static_cast<char>('a' + i), colours[i]));
    EXPECT_EQ(s.flushed(), row.drawn) << row.name;
  }
}

TEST(TerminalDisplay, CursorShapesFollowTheEntry) {
  struct Row {
    const char* name;
    FakeCapabilities entry;
    std::string underline, block, underlineAgain, hidden;
  } rows[] = {
      {"xterm-256color", FakeCapabilities::xterm256(), "\x1b[4 q\x1b[?12l\x1b[?25h", "\x1b[2 q",
       "\x1b[4 q", "\x1b[?25l"},
      {"linux", FakeCapabilities::linuxConsole(), "\x1b[?25h\x1b[?0c", "\x1b[?25h\x1b[?8c",
       "\x1b[?25h\x1b[?0c", "\x1b[?25l\x1b[?1c"},
      {"vt220", FakeCapabilities::vt220(), "\x1b[?25h", "", "", "\x1b[?25l"},
      {"vt100", FakeCapabilities::vt100(), "", "", "", ""},
  };
  for (Row& row : rows) {
    Shown s(row.entry);
    s.display().setCursor({1, 1}, CursorShape::underline);
    EXPECT_EQ(s.flushed(), row.underline) << row.name;
    s.display().setCursor({1, 1}, CursorShape::block);
    EXPECT_EQ(s.flushed(), row.block) << row.name;
    s.display().setCursor({1, 1}, CursorShape::underline);
    EXPECT_EQ(s.flushed(), row.underlineAgain) << row.name;
    s.display().setCursor({1, 1}, CursorShape::hidden);
    EXPECT_EQ(s.flushed(), row.hidden) << row.name;
  }
}

// Typing and editing at the cursor keep the cursor shown and cost a few
// bytes; only an update that jumps about while it draws hides it.
TEST(TerminalDisplay, EditsAtTheCursorSendOnlyWhatTheyNeed) {
  for (Entry& entry : entries()) {
    Shown s(entry.capabilities);
    s.clearedWithCursor();
    s.type("a", 1, 1);
    EXPECT_EQ(s.flushed(), "a") << entry.name;
    // Backspace at the end: back, blank, back.
    s.display().put({1, 1}, kBlank);
    s.display().setCursor({1, 1}, CursorShape::underline);
    EXPECT_EQ(s.flushed(), "\b \b") << entry.name;
    s.type("xy", 1, 1);
    EXPECT_EQ(s.flushed(), "xy") << entry.name;
    s.display().setCursor({1, 2}, CursorShape::underline);  // Left
    EXPECT_EQ(s.flushed(), "\b") << entry.name;
    s.display().setCursor({1, 3}, CursorShape::underline);  // Right: the glyph again
    EXPECT_EQ(s.flushed(), "y") << entry.name;
    s.display().setCursor({3, 5}, CursorShape::underline);  // a move: one sequence
    EXPECT_EQ(s.flushed(), "\x1b[3;5H") << entry.name;
    s.display().setCursor({3, 1}, CursorShape::underline);
    EXPECT_EQ(s.flushed(), "\r") << entry.name;
  }
}

TEST(TerminalDisplay, DrawingElsewhereHidesTheCursorMeanwhile) {
  Shown s;
  s.clearedWithCursor();
  s.type("k", 4, 1);  // the function-key line
  s.display().setCursor({1, 1}, CursorShape::underline);
  EXPECT_EQ(s.flushed(), "\x1b[?25l\x1b[4;1Hk\x1b[1;1H\x1b[?12l\x1b[?25h");
}

// After column W the terminal's own wrap is not relied on.
TEST(TerminalDisplay, WrapsAndGlyphs) {
  Shown s;
  s.display().clear(kBlank);
  s.flushed();
  s.type("0123456789", 1, 1);
  s.display().put({2, 1}, glyph('a'));
  s.display().put({2, 2}, glyph('\x01'));
  s.display().put({2, 3}, glyph('\xB3'));
  s.display().put({2, 4}, glyph('\0'));
  s.display().setCursor({2, 5}, CursorShape::hidden);
  EXPECT_EQ(s.flushed(), "0123456789\r\na\xE2\x98\xBA\xE2\x94\x82 ");
}

TEST(TerminalDisplay, ScrollsByTheRegionOrDrawsTheTextAreaAgain) {
  struct Row {
    const char* name;
    FakeCapabilities entry;
    std::string scrolled;
  } rows[] = {
      {"xterm-256color", FakeCapabilities::xterm256(), "\n"},
      {"vt220", FakeCapabilities::vt220(),
       "\x1b"
       "D"},
      // No region: lines 1..3 again, the blank ends erased.
      {"no csr", FakeCapabilities::xterm256().without("csr"),
       "\x1b[1;1Hb\x1b[K\r\nc\x1b[K\r\n\x1b[K"},
  };
  for (Row& row : rows) {
    Shown s(row.entry);
    s.display().clear(kBlank);
    s.type("a", 1, 1);
    s.type("b", 2, 1);
    s.type("c", 3, 1);
    s.display().setCursor({3, 5}, CursorShape::hidden);
    s.flushed();
    s.display().scrollTextArea(kBlank);
    EXPECT_EQ(s.flushed(), row.scrolled) << row.name;
  }
}

// What is drawn and then cleared within one update never reaches the
// terminal; the colours it set are not assumed either.
TEST(TerminalDisplay, ClearDropsWhatWasDrawnSinceTheLastFlush) {
  Shown s;
  s.type("banner", 1, 1);
  s.display().put({2, 1}, glyph('x', 15));
  s.display().clear(DisplayCell{' ', 8, 0});
  s.type("ab", 1, 1);
  s.display().setCursor({1, 3}, CursorShape::hidden);
  EXPECT_EQ(s.flushed(), "\x1b(B\x1b[m\x1b[90m\x1b[40m\x1b[H\x1b[2J\x1b[37mab");
}

TEST(TerminalDisplay, DownAFewLinesByLineFeeds) {
  Shown s(FakeCapabilities::xterm256());
  s.display().clear(kBlank);
  s.type("a", 1, 1);
  s.type("b", 3, 1);
  s.type("c", 4, 1);  // the last line: addressed, a line feed on line 3 would scroll
  s.display().setCursor({4, 2}, CursorShape::hidden);
  EXPECT_TRUE(s.flushed().ends_with("a\r\n\nb\x1b[4;1Hc"));
}

// A long run of blanks is erased where the terminal erases in the current
// background: to the end of the line by el, inside it by ech; a short one,
// or one on a terminal that erases in its own background, is drawn.
TEST(TerminalDisplay, LongRunsOfBlanksAreErased) {
  struct Row {
    const char* name;
    FakeCapabilities entry;
    int from, count;
    std::string sent;
  } rows[] = {
      {"to the end", FakeCapabilities::xterm256(), 2, 9, "\x1b[1;2H\x1b[K"},
      {"inside the line", FakeCapabilities::xterm256(), 1, 8, "\r\x1b[8X"},
      {"short", FakeCapabilities::xterm256(), 3, 3, "\x1b[1;3H   "},
      {"no bce", FakeCapabilities::xterm256().without("bce"), 2, 9, "\x1b[1;2H         "},
  };
  for (Row& row : rows) {
    Shown s(row.entry);
    s.display().clear(kBlank);
    s.type("0123456789", 1, 1);
    s.display().setCursor({1, 11}, CursorShape::hidden);
    s.flushed();
    for (int i = 0; i < row.count; ++i)
      s.display().put({1, row.from + i}, kBlank);
    s.display().setCursor({1, row.from}, CursorShape::hidden);
    EXPECT_EQ(s.flushed(), row.sent) << row.name;
  }
}

TEST(TerminalDisplay, ClearsWithClearOrByDrawing) {
  Shown s;
  s.display().clear(kBlank);
  EXPECT_EQ(s.flushed(), "\x1b(B\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2J");
  Shown without(FakeCapabilities::vt100().without("clear").without("el"));
  without.display().clear(kBlank);
  EXPECT_EQ(without.flushed(), "          \r\n          \r\n          \x1b[4;1H          ");
}

// At the pending wrap the terminal is left after the glyph in column W, so
// the next byte another writer sends wraps as the screen's would; what that
// writer draws is noted, not sent.
TEST(TerminalDisplay, OtherOutputStartsAtThePendingWrapAndIsNotDrawnAgain) {
  Shown s;
  s.display().clear(kBlank);
  s.type("0123456789", 1, 1);
  s.display().setCursor({1, 11}, CursorShape::hidden);
  s.flushed();
  s.display().endOtherOutput();  // the cursor no longer known
  s.display().beginOtherOutput({1, 11}, DisplayCell{' ', 15, 0});
  EXPECT_EQ(s.terminal.output(), "\x1b[1;10H9\x1b[97m");
  s.terminal.clearRecord();
  s.display().put({2, 1}, glyph('F'));
  s.display().endOtherOutput();
  s.display().setCursor({2, 2}, CursorShape::hidden);
  EXPECT_EQ(s.flushed(), "");
  s.display().redraw();
  EXPECT_NE(s.terminal.output().find("\r\nF\x1b[K"), std::string::npos);
}

TEST(TerminalDisplay, LendAndReleaseFollowTheEntry) {
  struct Row {
    const char* name;
    FakeCapabilities entry;
    std::string lend, release;
  } rows[] = {
      {"xterm-256color", FakeCapabilities::xterm256(),
       "\x1b[1;4r\x1b[4 q\x1b[?12l\x1b[?25h\x1b[2;4H",
       "\x1b[1;4r\x1b[2;4H\x1b(B\x1b[m\x1b[0 q\x1b[?12l\x1b[?25h"},
      {"linux", FakeCapabilities::linuxConsole(), "\x1b[1;4r\x1b[?25h\x1b[?0c\x1b[2;4H",
       "\x1b[1;4r\x1b[2;4H\x1b[m\x0f\x1b[?25h\x1b[?0c"},
      {"vt100", FakeCapabilities::vt100(), "\x1b[1;4r\x1b[2;4H", "\x1b[1;4r\x1b[2;4H\x1b[m\x0f"},
      {"dumb", FakeCapabilities::dumb(), "", ""},
  };
  for (Row& row : rows) {
    Shown lent(row.entry);
    lent.display().lend({2, 4});
    EXPECT_EQ(lent.terminal.output(), row.lend) << row.name;
    EXPECT_EQ(lent.terminal.calls.back(), "lend") << row.name;
    lent.terminal.clearRecord();
    EXPECT_EQ(lent.flushed(), "") << row.name;  // not the program's meanwhile

    Shown released(row.entry);
    released.display().release({2, 4});
    EXPECT_EQ(released.terminal.output(), row.release) << row.name;
    EXPECT_EQ(released.terminal.calls.back(), "release") << row.name;
    released.terminal.clearRecord();
    released.display().setCursor({1, 1}, CursorShape::hidden);
    EXPECT_EQ(released.flushed(), "") << row.name;  // the cursor stays shown
  }
}

// Only an entry with u7 is asked where the cursor is; elsewhere the
// caller keeps its own idea of it.
TEST(TerminalDisplay, TakeBackAsksOnlyWhereTheEntryCan) {
  Shown asked(FakeCapabilities::vt100());
  asked.display().lend({1, 1});
  asked.terminal.clearRecord();
  asked.terminal.cursorReply = "\x1b[7;3R";
  EXPECT_EQ(asked.display().takeBack(), (DisplayPosition{7, 3}));
  EXPECT_EQ(asked.terminal.writes, std::vector<std::string>{"\x1b[6n"});

  Shown unasked(FakeCapabilities::vt100().without("u7"));
  unasked.display().lend({1, 1});
  unasked.terminal.clearRecord();
  unasked.terminal.cursorReply = "\x1b[7;3R";
  EXPECT_EQ(unasked.display().takeBack(), std::nullopt);
  EXPECT_TRUE(unasked.terminal.writes.empty());
  EXPECT_EQ(unasked.terminal.calls, std::vector<std::string>{"take"});
  EXPECT_EQ(unasked.flushed(), "\x1b[1;3r");
}

TEST(TerminalDisplay, RedrawSendsEveryCellInOneWrite) {
  Shown s;
  s.display().clear(kBlank);
  s.type("ab", 1, 1);
  s.display().put({4, 10}, glyph('z', 15));
  s.flushed();
  s.display().redraw();
  EXPECT_EQ(s.terminal.writes.size(), 1u);
  EXPECT_EQ(s.terminal.output(),
            "\x1b[1;3r\x1b[?25l\x1b(B\x1b[m\x1b[37m\x1b[40mab\x1b[K\r\n\x1b[K\r\n\x1b[K\x1b[4;1H"
            "         \x1b[97mz\x1b[1;3H\x1b[4 q\x1b[?12l\x1b[?25h");
}

// Without cursor addressing no escape sequence is ever sent: only the
// entry line's text, rubbed-out characters and fresh lines.
TEST(TerminalDisplay, DumbTerminalGetsPlainTextOnly) {
  Shown s(FakeCapabilities::dumb());
  EXPECT_FALSE(s.display().addressable());
  s.display().clear(kBlank);
  s.type("ab", 1, 1);
  s.display().scrollTextArea(kBlank);
  s.display().appendText("ab\x82");
  s.display().eraseText(2);
  s.display().freshLine();
  s.display().appendText("c");
  EXPECT_EQ(s.flushed(), "ab\xC3\xA9\b \b\b \b\r\nc");
  EXPECT_EQ(s.display().takeBack(), std::nullopt);
  s.display().lend({1, 1});
  s.display().release({1, 1});
  EXPECT_EQ(s.terminal.output(), "");
}

TEST(TerminalDisplay, AddressableDisplayIgnoresTheDumbTerminalsCalls) {
  Shown s;
  s.display().appendText("ab");
  s.display().eraseText(1);
  s.display().freshLine();
  EXPECT_EQ(s.flushed(), "");
}

}  // namespace
}  // namespace archset
