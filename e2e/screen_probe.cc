// Drives the console on the real terminal for the end-to-end tests of the
// screen: screen_probe scroll | takeback | bottom.
//
// scroll: thirty coloured lines under the function-key line, then glyphs.
// takeback: a line, the terminal handed over while "a command" writes a line
// and waits, then taken back; the keys typed meanwhile are shown as hex.
// bottom: handed over on the last text line; "the command" leaves the
// cursor on the last line of the screen.

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "console/terminal_display.h"
#include "console/terminal_input.h"
#include "platform/posix_std_streams.h"
#include "platform/posix_terminal.h"
#include "platform/terminfo.h"

int main(int argc, char** argv) {
  using namespace archset;
  std::string_view scenario = argc > 1 ? argv[1] : "";
  PosixStdStreams streams;
  std::unique_ptr<Terminal> terminal = openConsoleTerminal(streams);
  std::unique_ptr<TerminalCapabilities> capabilities;
  std::optional<TerminalInput> input;
  std::optional<TerminalDisplay> display;
  if (terminal) {
    capabilities = loadTerminfo();
    input.emplace(*terminal);
    display.emplace(*terminal, *input, *capabilities);
  }
  Console console(display ? &*display : nullptr, streams);
  console.clearScreen();
  if (scenario == "scroll") {
    console.setFunctionKeyLine(KeyLine::shown);
    for (int i = 1; i <= 30; ++i) {
      console.setColor(i % 2 ? Color::cyan : Color::lightCyan);
      console.printLine("line " + std::to_string(i));
    }
    console.setColor(Color::brightWhite);
    console.print("\x01\xB3\xDB");
  } else if (scenario == "takeback") {
    console.setColor(Color::lightCyan);
    console.printLine("before");
    console.lend();
    streams.writeOutput("command output\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    console.takeBack();
    console.print("after");
    console.printLine("");
    std::string keys = "keys:";
    console.flush();
    if (input) {
      while (auto byte = input->readByte(300)) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", *byte);
        keys += hex;
      }
    }
    console.printLine(keys);
  } else if (scenario == "bottom") {
    console.setFunctionKeyLine(KeyLine::shown);
    console.moveCursor(24, 1);
    console.print("last");
    console.lend();
    streams.writeOutput("\r\none\r\ntwo\r\n");
    console.takeBack();
    console.print("after");
  }
  console.release();
  return 0;
}
