/*
 * Runs readField against a fake terminal and fake standard streams, then checks the value
 * returned, the rows on the screen, the cursor and the bytes sent to standard output. An Entry
 * supplies the console, while each test picks the keyboard: scripted bursts, the terminal's input
 * or redirected bytes. A table covers the editing keys; the tests after it cover refusals,
 * typed-ahead keys, ends of input and redirection.
 */
#include "console/field_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/fake_terminal_display.h"
#include "console/keyboard.h"
#include "console/scripted_keyboard_for_test.h"
#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"

namespace archset {
namespace {

const std::string kMenuPrompt = "Start changing at which path (1-6) (Q=Quit)? ";

// Members are built in the order of their declarations, and console is given terminal's display
// and streams, so both must stay declared before it. They are then also destroyed after it.
struct Entry {
  explicit Entry(Stream input = Stream::console, Stream output = Stream::console,
                 TerminalSize size = {})
      : terminal(size), streams(input, output), console(&terminal.display, streams) {}

  // Cuts the blanks that fill the row. On a row of blanks alone find_last_not_of gives npos, which
  // plus 1 wraps to 0, so the result is empty. Trailing blanks that were typed are cut as well and
  // can't be checked with this.
  std::string line(int number) const {
    std::string text = console.screen().lineText(number);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int bells() const {
    return static_cast<int>(std::count(streams.output.begin(), streams.output.end(), '\a'));
  }

  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  Console console;
};

struct TypedCase {
  const char* what;
  std::vector<std::string> keys;  // bursts of terminal bytes, typed key by key
  std::string value;
  int bells = 0;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << c.what;
}

class TypedLine : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedLine, GivesTheValue) {
  const TypedCase& c = GetParam();
  Entry entry;
  ScriptedKeyboard keyboard(c.keys);
  EXPECT_EQ(readField(entry.console, keyboard, ""), c.value) << c.what;
  EXPECT_EQ(entry.bells(), c.bells) << c.what;
}

const std::string kHome = "\x1b[H", kEnd = "\x1b[F", kLeft = "\x1b[D", kRight = "\x1b[C";
const std::string kIns = "\x1b[2~", kDel = "\x1b[3~", kUp = "\x1b[A", kDown = "\x1b[B";
const std::string kCtrlLeft = "\x1b[1;5D", kCtrlRight = "\x1b[1;5C", kCtrlEnd = "\x1b[1;5F";

// Typing overwrites unless Ins is on, and a movement turns Ins off: abcd, Home, Ins, XY gives
// XYabcd with the cursor at 2, Left goes to 1, and Z replaces Y, giving XZabcd. Tab fills up to
// the next multiple of 8, hence 3 blanks at 5. The row for Right at the end opens with a quote so
// that the added blanks survive parsing. A lone ESC has its own burst, because ESC with d straight
// after it would be an Alt key.
const TypedCase kTypedCases[] = {
    {"empty line", {"\r"}, ""},
    {"blanks only", {"    \r"}, ""},
    {"blanks trimmed", {"  C:\\RG  \r"}, "C:\\RG"},
    {"case kept", {"q\r"}, "q"},
    {"quotes keep blanks", {"\"  RG \"\r"}, "  RG "},
    {"unclosed quote", {"\"a, b \r"}, "a, b "},
    {"control characters placed", {"a\x01\x1a\xe9\r"}, "a\x01\x1a\xe9"},
    {"Backspace", {"abc\x7f\x08x\r"}, "ax"},
    {"Backspace at 0 deletes the first", {"abc", kHome, "\x7f\r"}, "bc"},
    {"Backspace on an empty line", {"\x7f\x7fz\r"}, "z"},
    {"Del", {"abc", kLeft, kLeft, kDel, kEnd, kDel, "\r"}, "ac"},
    {"overwrite by default", {"abcd", kHome, "XY\r"}, "XYcd"},
    {"Ins then Left then typing overwrites", {"abcd", kHome, kIns, "XY", kLeft, "Z\r"}, "XZabcd"},
    {"Ins twice is overwrite", {"abcd", kHome, kIns, kIns, "X\r"}, "Xbcd"},
    {"insert ends at a movement", {"ab", kHome, kIns, "1", kEnd, kHome, "2\r"}, "2ab"},
    {"insert ends at an erase", {"ab", kHome, kIns, "\x15", "xy", kHome, "Z\r"}, "Zy"},
    {"Tab at 5 puts in 3", {"abcde\tX\r"}, "abcde   X"},
    {"Tab at 8 puts in 8", {"abcdefgh\tX\r"}, "abcdefgh        X"},
    {"Tab at 0", {"\tX\r"}, "X"},
    {"Right at the end adds a blank", {"\"ab", kRight, kRight, "\r"}, "ab  "},
    {"Right inside moves", {"abc", kHome, kRight, "X\r"}, "aXc"},
    {"Left at 0", {"ab", kHome, kLeft, "X\r"}, "Xb"},
    {"Up and Down ring the bell", {"ab", kUp, kDown, "c\r"}, "abc", 2},
    {"Ctrl-G Ctrl-L Ctrl-^ Ctrl-_ ring", {"\x07\x0c\x1e\x1f", std::string(1, '\0'), "\r"}, "", 5},
    {"F keys do nothing", {"a\x1bOP", "\x1b[24~", "b\r"}, "ab"},
    {"Alt-x rings", {"a\x1bx", "b\r"}, "ab", 1},
    {"unknown sequence rings once", {"a\x1b[99;99;99;99;99z", "b\r"}, "ab", 1},
    {"Ctrl-Left to word starts", {"one two  three", kCtrlLeft, kCtrlLeft, "X\r"}, "one Xwo  three"},
    {"Ctrl-Left over non-words", {"ab..", kCtrlLeft, "X\r"}, "Xb.."},
    {"Ctrl-Right to the next word", {"one; two", kHome, kCtrlRight, "X\r"}, "one; Xwo"},
    {"Ctrl-Right at the last word", {"one two", kHome, kCtrlRight, kCtrlRight, "X\r"}, "one twoX"},
    {"Ctrl-B and Ctrl-F", {"ab cd", "\x02", "\x02", "\x06", "X\r"}, "ab Xd"},
    {"Ctrl-End erases to the end", {"abcdef", kHome, kRight, kRight, kCtrlEnd, "\r"}, "ab"},
    {"Ctrl-E", {"abcdef", kHome, kRight, "\x05", "\r"}, "a"},
    {"Esc erases the line", {"abc", "\x1b", "d\r"}, "d"},
    {"Ctrl-U", {"abc\x15", "d\r"}, "d"},
    {"Ctrl-K Ctrl-N Ctrl-] Ctrl-\\", {"abc\x0bX\x0e\x1dY\x1cZ\r"}, "XbY Z"},
    {"Ctrl-R is Ins", {"ab\x0b\x12X\r"}, "Xab"},
    {"Ctrl-J does nothing else", {"ab\x0b\x12\x0aX\r"}, "Xb"},
    {"Enter anywhere returns the whole line", {"abc", kHome, "\r"}, "abc"},
    {"UTF-8 as the code page's bytes", {"\xc3\xa9t\xc3\xa9\r"}, "\x82t\x82"},
    {"a character the code page lacks is not taken",
     {"a\xe2\x82\xac"
      "b\r"},
     "ab",
     1},
    {"a byte that starts no UTF-8 is itself", {"\x82\xe9x\r"}, "\x82\xe9x"},
};

INSTANTIATE_TEST_SUITE_P(Keys, TypedLine, testing::ValuesIn(kTypedCases));

TEST(ReadField, RefusedLineSaysRedoFromStartAndAsksAgain) {
  for (const char* refused : {"1,2", "\"RG\" more", "\"RG\","}) {
    Entry entry;
    entry.console.print("above");
    entry.console.lineEnd();
    ScriptedKeyboard keyboard({std::string(refused) + "\r", "q\r"});
    EXPECT_EQ(readField(entry.console, keyboard, kMenuPrompt), "q") << refused;
    EXPECT_EQ(entry.line(1), "above");
    EXPECT_EQ(entry.line(2), kMenuPrompt + refused);
    EXPECT_EQ(entry.line(3), "");
    EXPECT_EQ(entry.line(4), "Redo from start");
    EXPECT_EQ(entry.line(5), kMenuPrompt + "q");
    EXPECT_EQ(entry.console.screen().cursorLine(), 6);
    EXPECT_EQ(entry.console.screen().cursorColumn(), 1);
  }
}

TEST(ReadField, PromptStartsAtTheCursorWithoutTheFitRule) {
  Entry entry;
  // The dashes leave 10 of 80 columns, so 10 of the prompt's 16 characters fit and the last six
  // wrap to row 2.
  entry.console.print(std::string(70, '-'));
  ScriptedKeyboard keyboard({"x\r"});
  EXPECT_EQ(readField(entry.console, keyboard, "0123456789ABCDEF"), "x");
  EXPECT_EQ(entry.line(1), std::string(70, '-') + "0123456789");
  EXPECT_EQ(entry.line(2), "ABCDEFx");
}

TEST(ReadField, ALineOf255IsTakenAndThe256thRingsTheBell) {
  Entry entry;
  // With 255 characters in the line, b, Tab and Right at the end would each need a 256th, so each
  // rings once and changes nothing.
  ScriptedKeyboard keyboard({std::string(255, 'a'), "b", "\t", kRight, "\r"});
  EXPECT_EQ(readField(entry.console, keyboard, ""), std::string(255, 'a'));
  EXPECT_EQ(entry.bells(), 3);
  // Overwriting within a full line is allowed.
  ScriptedKeyboard again({std::string(255, 'a'), kHome, "bc\r"});
  EXPECT_EQ(readField(entry.console, again, ""), "bc" + std::string(253, 'a'));
}

TEST(ReadField, BreakLeavesTheCursorAfterTheLine) {
  Entry entry;
  entry.console.print("X");
  // Home and Right leave the cursor inside the text when Ctrl-C comes. It must still end up behind
  // the text: X in column 1, five characters in columns 2 to 6, so column 7.
  ScriptedKeyboard keyboard({"C:\\RG", kHome, kRight, "\x03", "more\r"});
  EXPECT_EQ(endCodeOf([&] { readField(entry.console, keyboard, ""); }), ErrorCode::breakKey);
  EXPECT_EQ(entry.line(1), "XC:\\RG");
  EXPECT_EQ(entry.console.screen().cursorLine(), 1);
  EXPECT_EQ(entry.console.screen().cursorColumn(), 7);
}

TEST(ReadField, OutOfStringSpaceThenRedoFromStart) {
  // FieldParser is a plain function pointer, so the lambda can't capture, but it can reach a
  // static. The count is set to 0 on each run because it outlives the test body when tests are
  // repeated.
  static int calls;
  calls = 0;
  FieldParser failingOnce = [](std::string_view line) -> std::optional<std::string> {
    if (calls++ == 0) throw std::bad_alloc();
    return parseField(line);
  };
  Entry entry;
  ScriptedKeyboard keyboard({"first\r", "second\r"});
  EXPECT_EQ(readField(entry.console, keyboard, "? ", failingOnce), "second");
  EXPECT_EQ(entry.line(1), "? first");
  EXPECT_EQ(entry.line(2), "");
  EXPECT_EQ(entry.line(3), "Out of string space");
  // The line end that readField sends before this message only finishes row 3 here, so no empty
  // row comes between.
  EXPECT_EQ(entry.line(4), "Redo from start");
  EXPECT_EQ(entry.line(5), "? second");
}

TEST(ReadField, KeysTypedAheadAreTheFirstKeysOfTheNextEntries) {
  Entry entry;
  TerminalKeyboard keyboard(entry.terminal.input);
  // One burst holds two whole entries and the first key of a third. In the second, Left steps back
  // onto w and x replaces it, giving tx. The last Left has no line to act on until the third call,
  // so the same keyboard object must serve all three.
  entry.terminal.type("one\rtw\x1b[Dx\r\x1b[D");
  EXPECT_EQ(readField(entry.console, keyboard, ""), "one");
  EXPECT_EQ(readField(entry.console, keyboard, ""), "tx");
  entry.terminal.type("z\r");
  EXPECT_EQ(readField(entry.console, keyboard, ""), "z");  // the Left typed ahead, then z
  EXPECT_EQ(entry.bells(), 0);
}

TEST(ReadField, TerminalGoneEndsWithInputPastEndOfFile) {
  Entry entry;
  TerminalKeyboard keyboard(entry.terminal.input);
  entry.terminal.type("abc");
  EXPECT_EQ(endCodeOf([&] { readField(entry.console, keyboard, ""); }),
            ErrorCode::inputPastEndOfFile);
}

TEST(ReadField, FunctionKeyLineIsSwitchedByCtrlTAndKeptBetweenCalls) {
  Entry entry;
  // Ctrl-T comes in mid-line and must neither end the entry nor leave a byte in it. The second
  // call switches the row off again.
  ScriptedKeyboard keyboard({"a\x14", "b\r"});
  EXPECT_EQ(readField(entry.console, keyboard, ""), "ab");
  EXPECT_TRUE(entry.console.functionKeyLineShown());
  EXPECT_EQ(entry.line(25),
            "1       2       3       4       5       6       7       8       9"
            "       10");
  EXPECT_EQ(entry.line(1), "ab");  // the entry line is not changed
  ScriptedKeyboard next({"\x14\r"});
  readField(entry.console, next, "");
  EXPECT_FALSE(entry.console.functionKeyLineShown());
  EXPECT_EQ(entry.line(25), "");
}

// --- Redirected standard input and output ---------------------------------

TEST(ReadFieldRedirected, InputBytesAreKeys) {
  Entry entry(Stream::redirected, Stream::console);
  StreamKeyboard keyboard(entry.streams);
  // The length 18 is passed because the NUL would end a plain C string. NUL comes out as byte 254,
  // and ESC erases the open quote and q at once instead of joining with w as Alt, so the fourth
  // value is just w.
  entry.streams.type(std::string("ab\bc\r\nx\0y\r\tz\r\"q\x1bw\r", 18));
  EXPECT_EQ(readField(entry.console, keyboard, ""), "ac");
  EXPECT_EQ(readField(entry.console, keyboard, ""), "x\xfey");
  EXPECT_EQ(readField(entry.console, keyboard, ""), "z");
  EXPECT_EQ(readField(entry.console, keyboard, ""), "w");
  // The typed characters are shown on the screen.
  EXPECT_EQ(entry.line(1), "ac");
  EXPECT_EQ(entry.line(2), "x\xfey");
  // Tab drew eight blanks; parsing removed them from the value but not from the screen.
  EXPECT_EQ(entry.line(3), "        z");
}

TEST(ReadFieldRedirected, EndOfInputIsInputPastEndOfFile) {
  Entry entry(Stream::redirected, Stream::console);
  StreamKeyboard keyboard(entry.streams);
  entry.streams.type("one\rtwo");
  EXPECT_EQ(readField(entry.console, keyboard, ""), "one");
  EXPECT_EQ(endCodeOf([&] { readField(entry.console, keyboard, ""); }),
            ErrorCode::inputPastEndOfFile);
  EXPECT_EQ(entry.line(2), "two");
  EXPECT_EQ(entry.console.screen().cursorColumn(), 4);
}

TEST(ReadFieldRedirected, OutputGetsPromptBellMessagesAndTheFinishedLine) {
  for (Stream input : {Stream::console, Stream::redirected}) {
    const bool inputConsole = input == Stream::console;
    SCOPED_TRACE(inputConsole ? "keys from the terminal" : "keys from standard input");
    Entry entry(input, Stream::redirected);
    std::unique_ptr<Keyboard> keyboard;
    if (inputConsole) {
      keyboard = std::make_unique<ScriptedKeyboard>(std::vector<std::string>{"1,2\r", "ab", kUp,
                                                                             "\x7f"
                                                                             "c\r"});
    } else {
      // The literal is split because a hex escape takes in every hex digit after it: \x08c would
      // be one escape.
      entry.streams.type(
          "1,2\rab\x07\x08"
          "c\r");
      keyboard = std::make_unique<StreamKeyboard>(entry.streams);
    }
    EXPECT_EQ(readField(entry.console, *keyboard, "P? "), "ac");
    // The bell comes before ac because it is written when its key is handled, while the line is
    // written only at Enter, with the Backspace already applied.
    EXPECT_EQ(entry.streams.output, "P? 1,2\r\n\r\nRedo from start\r\nP? \aac\r\n");
    if (inputConsole) {
      // The editing is shown on the screen, the prompt and messages are not.
      EXPECT_EQ(entry.line(1), "1,2");
      EXPECT_EQ(entry.line(2), "ac");
      EXPECT_EQ(entry.console.screen().cursorLine(), 3);
    } else {
      // With both streams redirected readField picks Editing::unseen, so no row may change.
      for (int line = 1; line <= 25; ++line)
        EXPECT_EQ(entry.line(line), "") << line;
    }
  }
}

}  // namespace
}  // namespace archset
