// Keyboard entry on the real terminal, for the end-to-end tests: asks for
// one line after another with the prompt given as the first argument and
// shows each value as hex on the line "VALUE <hex>" (empty value: "VALUE
// -"). The value "quit" ends the run normally; Ctrl-C and the end of a
// redirected standard input end it as they end the program, with the
// program's own end sequence.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/field_entry.h"
#include "console/keyboard.h"
#include "console/terminal_display.h"
#include "console/terminal_input.h"
#include "driver/end_sequence.h"
#include "driver/fatal_report.h"
#include "lifecycle/open_files.h"
#include "lifecycle/run_end.h"
#include "platform/posix_signals.h"
#include "platform/posix_std_streams.h"
#include "platform/posix_terminal.h"
#include "platform/terminfo.h"

int main(int argc, char** argv) {
  using namespace archset;
  const std::string prompt = argc > 1 ? argv[1] : "";

  PosixStdStreams streams;
  std::unique_ptr<Terminal> terminal = openConsoleTerminal(streams);
  PosixSignals signals(reportLead(ErrorCode::divisionByZero, moduleName()),
                       reportLead(ErrorCode::overflow, moduleName()));
  signals.take();
  std::unique_ptr<TerminalCapabilities> capabilities;
  std::optional<TerminalInput> keys;
  std::optional<TerminalDisplay> display;
  if (terminal) {
    capabilities = loadTerminfo();
    keys.emplace(*terminal);
    display.emplace(*terminal, *keys, *capabilities);
  }

  OpenFiles openFiles;
  Console console(display ? &*display : nullptr, streams);
  std::unique_ptr<Keyboard> keyboard = openKeyboard(keys ? &*keys : nullptr, streams);
  EndServices endServices{console, *keyboard, openFiles, signals};
  RunEnd end;
  try {
    console.clearScreen();
    console.setColor(Color::brightWhite);
    for (;;) {
      std::string value = readField(console, *keyboard, prompt);
      if (value == "quit") break;
      std::string hex = value.empty() ? "-" : "";
      for (unsigned char byte : value) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        hex += digits;
      }
      console.printLine("VALUE " + hex);
    }
  } catch (const RunEnd& early) {
    end = early;
  }
  return endRun(end, endServices);
}
