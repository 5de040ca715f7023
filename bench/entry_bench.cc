// Keyboard entry's cost on the terminal: a 255-character paste into an
// empty line, the same 255 characters typed one key at a time, and one key
// inserted in the middle of a long line. Prints redraws and terminal bytes.
//
// Targets: a paste costs at most 16 redraws and at most 1.3 bytes per
// character; an inserted key rewrites only from the cursor to the end.
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/fake_terminal_display.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/scripted_keyboard_for_test.h"

namespace {

using namespace archset;

constexpr std::size_t kLength = 255;

struct Result {
  int redraws;
  std::size_t bytes;
  std::size_t writes;
};

Result paste() {
  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  Console console(&terminal.display, streams);
  TerminalKeyboard keyboard(terminal.input);
  console.flush();
  terminal.clearRecord();
  std::string typed;
  for (std::size_t i = 0; i < kLength; ++i)
    typed += static_cast<char>('a' + i % 26);
  terminal.type(typed + "\r");
  LineEditor editor(console, keyboard, Editing::drawn);
  editor.editLine();
  console.flush();
  return {editor.redraws(), terminal.output().size(), terminal.writes.size()};
}

Result singleKeys() {
  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  Console console(&terminal.display, streams);
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < kLength; ++i)
    keys.push_back(std::string(1, 'a' + i % 26));
  keys.push_back("\r");
  ScriptedKeyboard keyboard(keys);
  console.flush();
  terminal.clearRecord();
  LineEditor editor(console, keyboard, Editing::drawn);
  editor.editLine();
  console.flush();
  return {editor.redraws(), terminal.output().size(), terminal.writes.size()};
}

// A 254-character line, the cursor moved to position 127, Ins, then X.
// Returns the glyph bytes the X wrote (all ASCII, one byte each, plus the
// sequences around them) and the bytes in all.
struct InsertResult {
  std::size_t glyphs;
  std::size_t bytes;
  std::size_t fromCursor;
};

InsertResult insertMidLine() {
  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  Console console(&terminal.display, streams);
  constexpr std::size_t kLine = kLength - 1, kAt = 127;
  std::vector<std::string> keys = {std::string(kLine, 'a'), "\x1b[H"};
  for (std::size_t i = 0; i < kAt; ++i)
    keys.push_back("\x1b[C");
  keys.push_back("\x1b[2~");
  keys.push_back("X");
  keys.push_back("\r");
  ScriptedKeyboard keyboard(keys);
  const int xKey = static_cast<int>(kLine + 1 + kAt + 1);
  std::size_t before = 0, after = 0;
  keyboard.beforeKey = [&](int read) {
    if (read == xKey) before = terminal.output().size();
    if (read == xKey + 1) after = terminal.output().size();
  };
  LineEditor editor(console, keyboard, Editing::drawn);
  editor.editLine();
  std::string written = terminal.output().substr(before, after - before);
  std::size_t glyphs = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\x1b') {
      while (++i < written.size() &&
             !(written[i] >= 0x40 && written[i] <= 0x7E && written[i] != '['))
        ;
    } else if (written[i] != '\r' && written[i] != '\n') {
      ++glyphs;
    }
  }
  return {glyphs, written.size(), kLine + 1 - kAt};
}

}  // namespace

int main() {
  Result p = paste();
  std::printf(
      "paste of %zu characters: %d redraws (target <= 16), %zu terminal bytes in %zu writes, "
      "%.3f bytes per character (target <= 1.3)\n",
      kLength, p.redraws, p.bytes, p.writes, static_cast<double>(p.bytes) / kLength);
  Result s = singleKeys();
  std::printf("%zu single keys: %d redraws, %zu terminal bytes in %zu writes, %.2f bytes per key\n",
              kLength, s.redraws, s.bytes, s.writes, static_cast<double>(s.bytes) / kLength);
  InsertResult i = insertMidLine();
  std::printf(
      "insert at position 127 of a 254-character line: %zu glyphs rewritten "
      "(cursor to end: %zu), %zu terminal bytes\n",
      i.glyphs, i.fromCursor, i.bytes);
  return 0;
}
