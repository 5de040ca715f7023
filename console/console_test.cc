#include "console/console.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/fake_terminal_display.h"
#include "console/terminal_display.h"
#include "console/terminal_input.h"

namespace archset {
namespace {

std::size_t countOf(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::string drainKeys(TerminalInput& input) {
  std::string bytes;
  while (auto byte = input.readByte(0))
    bytes.push_back(static_cast<char>(*byte));
  return bytes;
}

// A Console on a fake terminal of 80x25; what its start wrote is forgotten.
struct ConsoleOn {
  explicit ConsoleOn(Stream output = Stream::console, TerminalSize size = {})
      : terminal(size), streams(Stream::console, output), console(&terminal.display, streams) {
    console.flush();
    terminal.clearRecord();
  }
  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  Console console;
};

TEST(Console, StartTakesTheTerminalWithoutLosingTypedKeys) {
  FakeTerminalDisplay terminal;
  terminal.type("k");
  FakeStdStreams streams;
  Console console(&terminal.display, streams);
  // Program mode, then the scroll region in one write with what follows; no
  // question asked of the terminal, since the run clears the screen first.
  EXPECT_EQ(terminal.calls, (std::vector<std::string>{"take"}));
  console.flush();
  EXPECT_EQ(terminal.calls, (std::vector<std::string>{"take", "write"}));
  EXPECT_EQ(terminal.writes, (std::vector<std::string>{"\x1b[1;24r\x1b[?25l"}));
  EXPECT_EQ(drainKeys(terminal.input), "k");
  EXPECT_EQ(console.screen().width(), 80);
  EXPECT_EQ(console.screen().height(), 25);
}

TEST(Console, ModelTakesTheTerminalSizeUpToItsLargest) {
  struct Case {
    TerminalSize reported, model;
  } cases[] = {
      {{132, 43}, {132, 43}},
      {{80, 1}, {80, 3}},
      {{65535, 65535}, {Screen::kMaxWidth, Screen::kMaxHeight}},
      {{1001, 50}, {Screen::kMaxWidth, 50}},
      {{100, 1001}, {100, Screen::kMaxHeight}},
  };
  for (const Case& c : cases) {
    ConsoleOn on(Stream::console, c.reported);
    EXPECT_EQ(on.console.screen().width(), c.model.width) << c.reported.width;
    EXPECT_EQ(on.console.screen().height(), c.model.height) << c.reported.height;
  }
}

// What an operation changes reaches the terminal at the next flush, in one
// write; the hand-overs write at once. Each row starts from a fresh
// console; `before` brings it into the state the operation is about, and
// is not counted.
TEST(Console, OneTerminalWritePerOperation) {
  using Step = std::function<void(Console&)>;
  const Step nothing = [](Console&) {};
  const Step keyLineShown = [](Console& k) { k.setFunctionKeyLine(KeyLine::shown); };
  const Step cursorShown = [](Console& k) { k.setCursorShape(CursorShape::underline); };
  struct Row {
    const char* name;
    Step before;
    Step op;
  };
  const Row rows[] = {
      {"clearScreen", nothing, [](Console& k) { k.clearScreen(); }},
      {"print", nothing, [](Console& k) { k.print(std::string(200, 'x')); }},
      {"printLine", nothing, [](Console& k) { k.printLine(std::string(30, 'y')); }},
      {"lineEnd with scroll", [](Console& k) { k.moveCursor(24, 5); },
       [](Console& k) { k.lineEnd(); }},
      {"echo", nothing,
       [](Console& k) { k.echo("typed text that wraps " + std::string(90, 'z')); }},
      {"echoLineEnd with scroll", [](Console& k) { k.moveCursor(24, 1); },
       [](Console& k) { k.echoLineEnd(); }},
      {"setFunctionKeyLine on", nothing, [](Console& k) { k.setFunctionKeyLine(KeyLine::shown); }},
      {"clearScreen with keys", keyLineShown, [](Console& k) { k.clearScreen(); }},
      {"setCursorShape", nothing, [](Console& k) { k.setCursorShape(CursorShape::underline); }},
      {"moveCursor shown", cursorShown, [](Console& k) { k.moveCursor(3, 3); }},
      {"echo shown", cursorShown, [](Console& k) { k.echo("ab"); }},
      {"setFunctionKeyLine off", keyLineShown,
       [](Console& k) { k.setFunctionKeyLine(KeyLine::hidden); }},
      {"release", nothing, [](Console& k) { k.release(); }},
  };
  for (const Row& row : rows) {
    ConsoleOn c;
    row.before(c.console);
    c.console.flush();
    std::size_t before = c.terminal.writes.size();
    row.op(c.console);
    if (std::string_view(row.name) != "release") {
      EXPECT_EQ(c.terminal.writes.size(), before) << row.name;
    }
    c.console.flush();
    EXPECT_EQ(c.terminal.writes.size(), before + 1) << row.name;
    EXPECT_EQ(c.streams.outputWrites, 0) << row.name;
  }
}

TEST(Console, SetColorAloneWritesNothing) {
  ConsoleOn c;
  c.console.setColor(Color::lightCyan);
  c.console.flush();
  EXPECT_TRUE(c.terminal.writes.empty());
  c.console.print("a");
  c.console.flush();
  EXPECT_EQ(c.terminal.output(), "\x1b(B\x1b[m\x1b[96m\x1b[40ma");
}

TEST(Console, PrintsToTheScreenWhenOutputIsTheConsole) {
  ConsoleOn c;
  c.console.clearScreen();
  c.console.print(std::string(20, 'a'));
  c.console.printLine(std::string(70, 'b'));
  EXPECT_EQ(c.console.screen().lineText(2).substr(0, 71), std::string(70, 'b') + " ");
  EXPECT_EQ(c.console.screen().cursorLine(), 3);
  EXPECT_TRUE(c.streams.output.empty());
}

TEST(Console, RedirectedOutputGetsPlainBytesWithFitRuleAndCrLf) {
  ConsoleOn c(Stream::redirected);
  c.console.print(std::string(20, 'a'));
  c.console.printLine(std::string(70, 'b'));
  c.console.print(std::string(100, 'c'));  // from a line end: no wrapping
  c.console.print("d");                    // no column left
  c.console.lineEnd();
  c.console.printLine("");
  c.console.flush();
  EXPECT_EQ(c.streams.output, std::string(20, 'a') + "\r\n" + std::string(70, 'b') + "\r\n" +
                                  std::string(100, 'c') + "\r\nd\r\n\r\n");
  EXPECT_TRUE(c.terminal.writes.empty());
  EXPECT_EQ(c.console.screen().cursorLine(), 1);  // the screen is not printed on
}

TEST(Console, RedirectedOutputCountsFitFromPlainLineEnds) {
  ConsoleOn c(Stream::redirected);
  c.console.print(std::string(50, 'a'));
  c.console.writePlain("\r\n");
  c.console.print(std::string(70, 'b'));  // fits: the plain line end counts
  c.console.writePlain("\a");             // the bell takes no column
  c.console.print(std::string(10, 'c'));
  c.console.print("d");
  EXPECT_EQ(c.streams.output, std::string(50, 'a') + "\r\n" + std::string(70, 'b') + "\a" +
                                  std::string(10, 'c') + "\r\nd");
}

TEST(Console, HeldOutputIsOneWriteInOrderWithEveryOtherOutput) {
  ConsoleOn c(Stream::redirected);
  c.console.holdOutput();
  c.console.printLine("one");
  c.console.print("two");
  EXPECT_EQ(c.streams.outputWrites, 0);
  c.console.writePlain("\r\n*Break*");  // what was printed comes first
  EXPECT_EQ(c.streams.output, "one\r\ntwo\r\n*Break*");
  EXPECT_EQ(c.streams.outputWrites, 2);
  c.console.printLine("three");
  c.console.lend();  // before a command writes there too
  EXPECT_EQ(c.streams.output, "one\r\ntwo\r\n*Break*three\r\n");
  c.console.printLine("four");
  c.console.flush();
  EXPECT_EQ(c.streams.output, "one\r\ntwo\r\n*Break*three\r\nfour\r\n");
  EXPECT_EQ(c.streams.outputWrites, 4);
}

TEST(Console, RedirectedOutputLeavesColourClearAndEchoOnTheScreen) {
  ConsoleOn c(Stream::redirected);
  c.console.setColor(Color::brightWhite);
  c.console.clearScreen();
  c.console.echo("typed");
  c.console.echoLineEnd();
  c.console.flush();
  EXPECT_TRUE(c.streams.output.empty());
  EXPECT_EQ(c.console.screen().lineText(1).substr(0, 5), "typed");
  EXPECT_EQ(c.terminal.output(), "\x1b(B\x1b[m\x1b[97m\x1b[40m\x1b[H\x1b[2Jtyped");
}

TEST(Console, BellAndPlainBytesGoToStandardOutput) {
  ConsoleOn c;
  c.console.clearScreen();
  c.console.print("ab");
  c.console.moveCursor(3, 5);
  c.console.flush();
  c.terminal.clearRecord();
  c.console.bell();
  c.console.writePlain("\r\nFile not found");
  EXPECT_EQ(c.streams.output, "\a\r\nFile not found");
  // The terminal's cursor is brought to the output position first.
  EXPECT_EQ(c.terminal.writes, std::vector<std::string>{"\x1b[3;5H"});
  EXPECT_EQ(c.console.screen().lineText(4).substr(0, 15), "File not found ");
  EXPECT_EQ(c.console.screen().cursorLine(), 4);
  EXPECT_EQ(c.console.screen().cursorColumn(), 15);
  // The display does not know where the plain bytes left the terminal.
  c.console.print("x");
  c.console.flush();
  EXPECT_EQ(c.terminal.writes.back(), "\x1b[4;15Hx");
}

TEST(Console, LendGivesStartModeAndUnderlineAtOutputPosition) {
  ConsoleOn c;
  c.console.clearScreen();
  c.console.printLine("Deleting");
  c.console.print("ab");
  c.console.lend();
  EXPECT_EQ(c.terminal.calls, (std::vector<std::string>{"write", "lend"}));
  EXPECT_EQ(c.terminal.writes,
            std::vector<std::string>{"\x1b(B\x1b[m\x1b[37m\x1b[40m\x1b[H\x1b[2JDeleting\r\nab\x1b["
                                     "1;25r\x1b[4 q\x1b[?12l\x1b[?25h\x1b[2;3H"});
}

TEST(Console, TakeBackAsksInProgramModeAndKeepsTypedBytes) {
  ConsoleOn c;
  c.console.lend();
  c.terminal.clearRecord();
  c.terminal.type("dir\r");  // typed while the command ran
  c.terminal.cursorReply = "\x1b[12;7R";
  c.console.takeBack();
  EXPECT_EQ(c.terminal.calls, (std::vector<std::string>{"take", "write", "write"}));
  EXPECT_EQ(c.terminal.writes, (std::vector<std::string>{"\x1b[6n", "\x1b[1;24r\x1b[?25l"}));
  EXPECT_EQ(c.console.screen().cursorLine(), 12);
  EXPECT_EQ(c.console.screen().cursorColumn(), 7);
  EXPECT_EQ(drainKeys(c.terminal.input), "dir\r");
  // Nothing of the terminal is assumed known: the next glyph is positioned
  // and coloured.
  c.console.print("x");
  c.console.flush();
  EXPECT_EQ(c.terminal.writes.back(), "\x1b[12;7H\x1b(B\x1b[m\x1b[37m\x1b[40mx");
}

TEST(Console, TakeBackOnLastLineScrollsTheTextArea) {
  ConsoleOn c;
  c.console.clearScreen();
  c.console.moveCursor(24, 1);
  c.console.print("bottom");
  c.console.lend();
  c.terminal.clearRecord();
  c.terminal.cursorReply = "\x1b[25;1R";
  c.console.takeBack();
  EXPECT_EQ(c.terminal.writes.back(),
            "\x1b[1;24r\x1b[?25l\x1b(B\x1b[m\x1b[37m\x1b[40m\x1b[24;1H\n");
  EXPECT_EQ(c.console.screen().cursorLine(), 24);
  EXPECT_EQ(c.console.screen().cursorColumn(), 1);
  EXPECT_EQ(c.console.screen().lineText(23).substr(0, 6), "bottom");
}

TEST(Console, TakeBackWithoutReplyKeepsTheModelPosition) {
  ConsoleOn c;
  c.console.clearScreen();
  c.console.print("abc");
  c.console.lend();
  c.terminal.type("\x1b[5");  // a key's bytes, not a reply
  c.console.takeBack();
  EXPECT_EQ(c.console.screen().cursorLine(), 1);
  EXPECT_EQ(c.console.screen().cursorColumn(), 4);
  EXPECT_EQ(drainKeys(c.terminal.input), "\x1b[5");
}

TEST(Console, ReleaseResetsTheTerminalWhereOutputEnded) {
  ConsoleOn c;
  c.console.clearScreen();
  c.console.setColor(Color::lightCyan);
  c.console.printLine("Extra Help:");
  c.console.print("  /B");
  c.console.setCursorShape(CursorShape::block);
  c.console.flush();
  c.terminal.clearRecord();
  c.console.release();
  EXPECT_EQ(c.terminal.calls, (std::vector<std::string>{"write", "release"}));
  EXPECT_EQ(c.terminal.writes,
            std::vector<std::string>{"\x1b[1;25r\x1b[2;5H\x1b(B\x1b[m\x1b[0 q\x1b[?12l\x1b[?25h"});
  EXPECT_EQ(c.console.screen().lineText(1).substr(0, 11), "Extra Help:");
}

// Stopped and gone on: the next wait for a key draws every cell again, in
// the program's use of the terminal, and ends with the cursor where it was.
TEST(Console, AfterAStopTheWaitForAKeyDrawsTheWholeScreenAgain) {
  ConsoleOn c;
  c.console.setColor(Color::yellow);
  c.console.printLine("first");
  c.console.print("Enter:");
  c.console.setCursorShape(CursorShape::underline);
  c.console.flush();
  c.terminal.clearRecord();
  c.terminal.continuedPending = true;
  c.terminal.type("k");
  EXPECT_EQ(c.terminal.input.readByte(-1), 'k');
  ASSERT_EQ(c.terminal.writes.size(), 1u);
  const std::string& drawn = c.terminal.writes[0];
  EXPECT_TRUE(drawn.starts_with("\x1b[1;24r\x1b[?25l")) << drawn;
  EXPECT_NE(drawn.find("\x1b[93m\x1b[40mfirst"), std::string::npos);
  EXPECT_NE(drawn.find("Enter:"), std::string::npos);
  // Every line: the glyphs, the rest erased, down to the last line.
  EXPECT_EQ(countOf(drawn, "\x1b[K"), 25);
  EXPECT_EQ(countOf(drawn, "\r\n"), 23);
  EXPECT_NE(drawn.find("\x1b[25;1H"), std::string::npos);
  EXPECT_TRUE(drawn.ends_with("\x1b[2;7H\x1b[4 q\x1b[?12l\x1b[?25h"))
      << drawn.substr(drawn.size() - 30);
}

// Gone on while busy: the next output is the whole screen instead of its
// change; handing the terminal over does not take it back for a redraw.
TEST(Console, AfterAStopTheNextOutputDrawsTheWholeScreen) {
  ConsoleOn c;
  c.console.printLine("first");
  c.terminal.clearRecord();
  c.terminal.continuedPending = true;
  c.console.lend();
  ASSERT_EQ(c.terminal.writes.size(), 1u);
  EXPECT_EQ(c.terminal.writes[0].find("\x1b[1;24r"), std::string::npos);
  EXPECT_TRUE(c.terminal.continuedPending);
  c.terminal.continuedPending = false;
  c.console.takeBack();
  c.terminal.clearRecord();
  c.terminal.continuedPending = true;
  c.console.print("more");
  c.console.flush();
  ASSERT_EQ(c.terminal.writes.size(), 1u);
  const std::string& drawn = c.terminal.writes[0];
  EXPECT_TRUE(drawn.starts_with("\x1b[1;24r\x1b[?25l")) << drawn;
  EXPECT_NE(drawn.find("first"), std::string::npos);
  EXPECT_NE(drawn.find("more"), std::string::npos);
  EXPECT_EQ(countOf(drawn, "\x1b[K"), 25);
  EXPECT_FALSE(c.terminal.continuedPending);
}

// A dumb terminal is printed on as a redirected output is (fit rule, CR LF,
// no colours, no clearing), but each byte as its glyph, so that no byte of
// a value acts as a control, and in one write with the entry line.
TEST(Console, DumbTerminalGetsPlainTextAsGlyphs) {
  FakeTerminalDisplay terminal({}, FakeCapabilities::dumb());
  FakeStdStreams streams;
  Console console(&terminal.display, streams);
  EXPECT_FALSE(console.outputIsConsole());
  EXPECT_TRUE(console.outputIsTeletype());
  console.setColor(Color::brightWhite);
  console.clearScreen();
  console.printLine("Value:");
  console.print(std::string(70, 'v'));
  console.print(std::string("\x1b\x82\x0f", 3));  // fits: no line end first
  console.print(std::string(20, 'w'));            // does not fit
  console.showTyped("", "ab");
  console.flush();
  console.bell();
  console.writePlain("*Break*");
  EXPECT_EQ(streams.output, "\a");
  EXPECT_EQ(terminal.writes, (std::vector<std::string>{"Value:\r\n" + std::string(70, 'v') +
                                                           "\xE2\x86\x90\xC3\xA9\xE2\x98\xBC\r\n" +
                                                           std::string(20, 'w') + "ab",
                                                       "*Break*"}));
}

TEST(Console, WithoutTerminalKeepsTheModelAndDrawsNothing) {
  FakeStdStreams streams;
  Console console(nullptr, streams);
  console.clearScreen();
  console.setColor(Color::cyan);
  console.printLine("Extra Help:");
  console.echo("x");
  console.setCursorShape(CursorShape::underline);
  console.setFunctionKeyLine(KeyLine::shown);
  console.lend();
  console.takeBack();
  console.release();
  EXPECT_TRUE(streams.output.empty());
  EXPECT_EQ(console.screen().width(), 80);
  EXPECT_EQ(console.screen().height(), 25);
  EXPECT_EQ(console.screen().lineText(2).substr(0, 1), "x");
  EXPECT_EQ(console.screen().cell(1, 1), (Cell{'E', 3, 0}));
  EXPECT_TRUE(console.functionKeyLineShown());
}

}  // namespace
}  // namespace archset
