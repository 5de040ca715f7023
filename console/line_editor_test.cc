#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/fake_terminal_display.h"
#include "console/keyboard.h"
#include "console/scripted_keyboard_for_test.h"

namespace archset {
namespace {

const std::string kHome = "\x1b[H", kEnd = "\x1b[F", kLeft = "\x1b[D", kRight = "\x1b[C";
const std::string kIns = "\x1b[2~", kDel = "\x1b[3~";

// The glyphs among terminal bytes: escape sequences and CR LF left out.
std::string glyphs(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b') {
      ++i;  // '['
      while (i + 1 < bytes.size() && !(bytes[i + 1] >= 0x40 && bytes[i + 1] <= 0x7E))
        ++i;
      ++i;  // the final byte
    } else if (bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\b') {
      out += bytes[i];
    }
  }
  return out;
}

enum class Shown { hidden, underline, block };

// The text cursor as the terminal shows it after these bytes.
Shown cursorAfter(const std::string& bytes) {
  std::size_t shown = bytes.rfind("\x1b[?25h");
  std::size_t hidden = bytes.rfind("\x1b[?25l");
  if (shown == std::string::npos || (hidden != std::string::npos && hidden > shown)) {
    return Shown::hidden;
  }
  std::size_t underline = bytes.rfind("\x1b[4 q");
  std::size_t block = bytes.rfind("\x1b[2 q");
  if (block != std::string::npos && (underline == std::string::npos || block > underline)) {
    return Shown::block;
  }
  return Shown::underline;
}

struct Editor {
  explicit Editor(TerminalSize size = {}) : terminal(size), console(&terminal.display, streams) {
    terminal.clearRecord();
  }

  std::string line(int number) const {
    std::string text = console.screen().lineText(number);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Runs the editor over keys typed one at a time and keeps the terminal
  // bytes that each key caused, and the cursor left before each key.
  std::string edit(const std::vector<std::string>& bursts) {
    ScriptedKeyboard keyboard(bursts);
    std::size_t from = 0;
    keyboard.beforeKey = [&](int) {
      std::string all = terminal.output();
      perKey.push_back(all.substr(from));
      from = all.size();
      cursors.push_back({console.screen().cursorLine(), console.screen().cursorColumn()});
      shapes.push_back(cursorAfter(all));
    };
    LineEditor editor(console, keyboard, Editing::drawn);
    std::string line = editor.editLine();
    perKey.push_back(terminal.output().substr(from));
    return line;
  }

  // The glyphs written in answer to key number `key` (from 0).
  std::string glyphsOfKey(std::size_t key) const { return glyphs(perKey.at(key + 1)); }

  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  Console console;
  std::vector<std::string> perKey;  // [0]: before the first key
  std::vector<std::pair<int, int>> cursors;
  std::vector<Shown> shapes;
};

TEST(LineEditorRedraw, DrawsOnlyFromTheFirstChange) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // "abcdef" first, the key looked at last before Enter
    std::string line;
    std::string drawn;  // the glyphs that key wrote
  };
  const Case cases[] = {
      {"insert mid-line", {kHome, kRight, kRight, kIns, "X"}, "abXcdef", "Xcdef"},
      {"overwrite mid-line", {kHome, kRight, kRight, "X"}, "abXdef", "X"},
      // Nothing drawn: the cursor moves on by the glyph that is there.
      {"overwrite with the same", {kHome, kRight, "b"}, "abcdef", "b"},
      {"Del mid-line", {kHome, kRight, kDel}, "acdef", "cdef "},
      {"Backspace mid-line", {kLeft, kLeft, "\x7f"}, "abcef", "ef "},
      {"erase to the end", {kHome, kRight, "\x05"}, "a", "     "},
      {"cursor move", {kHome}, "abcdef", ""},
      {"append", {"g"}, "abcdefg", "g"},
  };
  for (const Case& c : cases) {
    Editor editor;
    std::vector<std::string> keys = {"a", "b", "c", "d", "e", "f"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back("\r");
    EXPECT_EQ(editor.edit(keys), c.line) << c.what;
    EXPECT_EQ(editor.glyphsOfKey(keys.size() - 2), c.drawn) << c.what;
    EXPECT_EQ(editor.line(1), c.line) << c.what;
  }
}

TEST(LineEditorRedraw, TheCursorIsPutBackAfterARedraw) {
  Editor editor;
  editor.console.print("> ");
  editor.edit({"abcdef", kHome, kRight, kIns, "X", "\r"});
  // Before Enter: after the inserted X, at line 1 column 5.
  EXPECT_EQ(editor.cursors.back(), std::make_pair(1, 5));
  EXPECT_EQ(editor.line(1), "> aXbcdef");
}

TEST(LineEditorRedraw, FollowsTheLineAcrossScreenLinesAndScrolling) {
  // 10 columns, a text area of 3 lines; the entry starts at line 3 column 3.
  Editor editor({10, 4});
  editor.console.lineEnd();
  editor.console.lineEnd();
  editor.console.print("> ");
  std::vector<std::string> keys;
  for (char c : std::string("abcdefghijklmnopqrst"))
    keys.push_back(std::string(1, c));
  keys.insert(keys.end(), {kHome, "X", kEnd, kLeft, kLeft, kLeft, "\r"});
  EXPECT_EQ(editor.edit(keys), "Xbcdefghijklmnopqrst");
  // Two scrolls took the line's start up to line 1.
  EXPECT_EQ(editor.line(1), "> Xbcdefgh");
  EXPECT_EQ(editor.line(2), "ijklmnopqr");
  EXPECT_EQ(editor.line(3), "st");
  const std::size_t home = 20, x = 21, end = 22;
  EXPECT_EQ(editor.cursors[home], std::make_pair(3, 3));     // after typing
  EXPECT_EQ(editor.cursors[x], std::make_pair(1, 3));        // Home
  EXPECT_EQ(editor.cursors[end], std::make_pair(1, 4));      // after X
  EXPECT_EQ(editor.cursors[end + 1], std::make_pair(3, 3));  // End
  EXPECT_EQ(editor.cursors[end + 2], std::make_pair(3, 2));
  EXPECT_EQ(editor.cursors[end + 3], std::make_pair(3, 1));
  // Left from column 1 goes to the last column of the line above.
  EXPECT_EQ(editor.cursors[end + 4], std::make_pair(2, 10));
}

TEST(LineEditorRedraw, CursorPastTheLastColumnIsShownOnANewLine) {
  Editor editor({10, 4});
  std::vector<std::string> keys;
  for (int i = 0; i < 30; ++i)
    keys.push_back(std::string(1, static_cast<char>('A' + i % 26)));
  keys.insert(keys.end(), {"\x7f", kLeft, "\r"});
  EXPECT_EQ(editor.edit(keys).size(), 29u);
  // The 30th character filled line 3; the cursor after it scrolled in a
  // new line 3.
  EXPECT_EQ(editor.cursors[30], std::make_pair(3, 1));
  EXPECT_EQ(editor.line(1), "KLMNOPQRST");
  EXPECT_EQ(editor.line(2), "UVWXYZABC");
  EXPECT_EQ(editor.line(3), "");
  EXPECT_EQ(editor.cursors[31], std::make_pair(2, 10));  // after Backspace
  EXPECT_EQ(editor.cursors[32], std::make_pair(2, 9));
}

TEST(LineEditorRedraw, ALineLongerThanTheTextAreaKeepsOnlyItsVisiblePart) {
  // 10x3: a text area of 20 cells for a 40-character line; its start has
  // scrolled off the top when it is erased.
  Editor editor({10, 3});
  std::vector<std::string> keys;
  for (int i = 0; i < 40; ++i)
    keys.push_back(std::string(1, static_cast<char>('a' + i % 26)));
  keys.insert(keys.end(), {kHome, "\x05", "x", "\r"});
  EXPECT_EQ(editor.edit(keys), "x");
  EXPECT_EQ(editor.line(1), "");
  EXPECT_EQ(editor.line(2), "");
}

TEST(LineEditorCursor, ShownOnlyWhileWaitingInTheShapeOfTheMode) {
  Editor editor;
  editor.edit({"a", kIns, "b", kLeft, "\r"});
  EXPECT_EQ(editor.shapes, (std::vector<Shown>{Shown::underline, Shown::underline, Shown::block,
                                               Shown::block, Shown::underline}));
  editor.console.flush();  // what follows the entry
  EXPECT_EQ(cursorAfter(editor.terminal.output()), Shown::hidden);
}

TEST(LineEditorCursor, NotShownForRedirectedInput) {
  FakeTerminalDisplay terminal;
  FakeStdStreams streams(Stream::redirected, Stream::console);
  Console console(&terminal.display, streams);
  streams.type("abc\r");
  StreamKeyboard keyboard(streams);
  LineEditor editor(console, keyboard, Editing::drawn);
  EXPECT_EQ(editor.editLine(), "abc");
  EXPECT_EQ(terminal.output().find("\x1b[?25h"), std::string::npos);
}

// --- The pending block ----------------------------------------------------

struct Burst {
  Burst() : console(&terminal.display, streams), keyboard(terminal.input) {
    terminal.clearRecord();
  }
  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  Console console;
  TerminalKeyboard keyboard;
};

TEST(LineEditorPending, ABurstIsPlacedInBlocksOfSixteen) {
  Burst burst;
  const std::string typed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 40
  burst.terminal.type(typed + "\r");
  LineEditor editor(burst.console, burst.keyboard, Editing::drawn);
  EXPECT_EQ(editor.editLine(), typed);
  EXPECT_EQ(editor.redraws(), 3);
  burst.console.flush();  // the last block, placed by Enter
  std::vector<std::size_t> drawn;
  for (const std::string& chunk : burst.terminal.writes) {
    if (std::size_t n = glyphs(chunk).size()) drawn.push_back(n);
  }
  EXPECT_EQ(drawn, (std::vector<std::size_t>{16, 16, 8}));
}

TEST(LineEditorPending, ABlockThatDoesNotFitIsRefusedWhole) {
  Burst burst;
  // 260 characters: sixteen blocks of 16 would make 256, so the sixteenth
  // is refused whole; the last 4 still fit.
  burst.terminal.type(std::string(260, 'x') + "\r");
  LineEditor editor(burst.console, burst.keyboard, Editing::drawn);
  EXPECT_EQ(editor.editLine(), std::string(244, 'x'));
  EXPECT_EQ(burst.streams.output, "\a");
}

TEST(LineEditorPending, AnEditingKeyPlacesTheBlockFirst) {
  Burst burst;
  burst.terminal.type("abc\x1b[Dx\x1b[2~yz\r");
  LineEditor editor(burst.console, burst.keyboard, Editing::drawn);
  EXPECT_EQ(editor.editLine(), "abxyz");
  EXPECT_EQ(editor.redraws(), 3);  // "abc", "x", "yz"
}

}  // namespace
}  // namespace archset
