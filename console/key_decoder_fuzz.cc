// Any bytes typed into keyboard entry: through the key decoder (or the
// redirected-input keyboard) and the line editor, on a screen of any size.
// Nothing may crash, no line may grow past 255 bytes, the cursor stays on
// the screen, every value parsed comes from its line, and a terminal without
// cursor addressing never gets an escape sequence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/fake_terminal_display.h"
#include "console/field_parser.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/scripted_keyboard_for_test.h"
#include "lifecycle/run_end.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace archset;
  if (size < 3) return 0;
  // Byte 0: which keyboard and which streams are redirected, and whether the
  // terminal is a dumb one; 1, 2: size.
  const int mode = data[0] % 3;  // terminal burst, keys one by one, standard input
  const Stream output = (data[0] & 0x80) == 0 ? Stream::console : Stream::redirected;
  const bool dumb = (data[0] & 0x40) != 0;
  const TerminalSize screenSize{1 + data[1] % 100, 2 + data[2] % 30};
  const std::string typed(reinterpret_cast<const char*>(data) + 3, size - 3);

  FakeTerminalDisplay terminal(screenSize,
                               dumb ? FakeCapabilities::dumb() : FakeCapabilities::xterm256());
  FakeStdStreams streams(mode != 2 ? Stream::console : Stream::redirected, output);
  Console console(&terminal.display, streams);
  std::unique_ptr<Keyboard> keyboard;
  if (mode == 0) {
    terminal.type(typed);
    keyboard = std::make_unique<TerminalKeyboard>(terminal.input);
  } else if (mode == 1) {
    keyboard = std::make_unique<ScriptedKeyboard>(std::vector<std::string>{typed});
  } else {
    streams.type(typed);
    keyboard = std::make_unique<StreamKeyboard>(streams);
  }

  const Screen& screen = console.screen();
  const Editing editing = output == Stream::console || mode != 2 ? Editing::drawn : Editing::unseen;
  try {
    for (int entry = 0;; ++entry) {
      console.echo(std::string_view("> ? ..", entry % 7));  // prompts of 0..6 characters
      const int anchorLine = screen.cursorLine();
      const int anchorOffset = screen.cursorColumn() - 1;
      const Screen before = screen;
      LineEditor editor(console, *keyboard, editing);
      std::string line = editor.editLine();
      check(line.size() <= LineEditor::kMaxLength);
      check(screen.cursorLine() >= 1 && screen.cursorLine() <= screen.height());
      check(screen.cursorColumn() >= 1 && screen.cursorColumn() <= screen.width() + 1);
      // Where the longest line fits below the anchor, nothing scrolled: the
      // screen shows exactly the line, and after it blanks where a longer
      // line was shown, else what was there before.
      const int width = screen.width();
      const int needed = (anchorOffset + static_cast<int>(LineEditor::kMaxLength) + 1) / width;
      if (editing == Editing::drawn && anchorLine + needed <= screen.height() - 1) {
        for (std::size_t i = 0; i <= LineEditor::kMaxLength; ++i) {
          const int offset = anchorOffset + static_cast<int>(i);
          const int cellLine = anchorLine + offset / width, cellColumn = offset % width + 1;
          const unsigned char shown = screen.cell(cellLine, cellColumn).byte;
          if (i < line.size()) {
            check(shown == static_cast<unsigned char>(line[i]));
          } else {
            check(shown == ' ' || shown == before.cell(cellLine, cellColumn).byte);
          }
        }
      }
      if (auto value = parseField(line)) {
        check(value->size() <= line.size());
        check(line.find(*value) != std::string::npos);
      }
      console.lineEnd();
    }
  } catch (const RunEnd& end) {
    check(end.code == ErrorCode::breakKey || end.code == ErrorCode::inputPastEndOfFile);
  }
  console.flush();
  if (dumb) check(terminal.output().find('\x1b') == std::string::npos);
  return 0;
}
