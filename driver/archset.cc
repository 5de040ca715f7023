// archset: keeps a backup of a bulletin-board installation on another drive
// and puts it back. README.md and archset(1) describe the options.
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_display.h"
#include "console/terminal_input.h"
#include "driver/fatal_report.h"
#include "driver/option.h"
#include "driver/program.h"
#include "lifecycle/error_code.h"
#include "lifecycle/memory_reserve.h"
#include "platform/environment.h"
#include "platform/posix_process.h"
#include "platform/posix_signals.h"
#include "platform/posix_std_streams.h"
#include "platform/posix_terminal.h"
#include "platform/terminfo.h"

namespace {

// The start-up's report for want of memory, in its short form, written
// without allocating.
void writeStartOutOfMemory() {
  archset::PosixStdStreams streams;
  streams.writeOutput("\r\n");
  streams.writeOutput(archset::messageText(archset::ErrorCode::startOutOfMemory));
  streams.writeOutput("\r\n");
}

// An allocation failed with the reserve all given back: nothing more can be
// done in order. The terminal is put back, records are on the disk already.
[[noreturn]] void endWithoutMemory() {
  archset::releaseTerminalFromSignal();
  writeStartOutOfMemory();
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace archset;
  // Before anything else is allocated: what the end of a run short of
  // memory needs.
  if (!setAsideMemoryReserve(endWithoutMemory)) {
    writeStartOutOfMemory();
    return 0;
  }
  try {
    std::string tail = commandTail(std::vector<std::string_view>(argv + 1, argv + argc));

    PosixStdStreams streams;
    std::unique_ptr<Terminal> terminal = openConsoleTerminal(streams);
    std::unique_ptr<TerminalCapabilities> capabilities;
    std::optional<TerminalInput> keys;
    std::optional<TerminalDisplay> display;
    if (terminal) {
      capabilities = loadTerminfo();
      keys.emplace(*terminal);
      display.emplace(*terminal, *keys, *capabilities);
    }
    PosixSignals signals(reportLead(ErrorCode::divisionByZero, moduleName()),
                         reportLead(ErrorCode::overflow, moduleName()));
    PosixProcessLauncher launcher(signalIgnoredAtStart);
    Platform platform{streams,
                      display ? &*display : nullptr,
                      keys ? &*keys : nullptr,
                      signals,
                      launcher,
                      startEnvironment()};
    return runProgram(platform, tail);
  } catch (const std::bad_alloc&) {
    // Short of memory where the run could not report it itself: before it
    // started, or in its end (endRun). The terminal has been put back as the
    // objects above went.
    writeStartOutOfMemory();
    return 0;
  }
}
