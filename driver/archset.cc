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
#include "platform/host.h"

namespace {

// The start-up's report for want of memory, in its short form, written
// without allocating.
void writeStartOutOfMemory() {
  archset::writeStandardOutput("\r\n");
  archset::writeStandardOutput(archset::messageText(archset::ErrorCode::startOutOfMemory));
  archset::writeStandardOutput("\r\n");
}

// An allocation failed with the reserve all given back: nothing more can be
// done in order. The console is put back, records are on the disk already.
[[noreturn]] void endWithoutMemory() {
  archset::releaseConsoleAtOnce();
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
    std::optional<std::string> systemTail = systemCommandTail();
    std::string tail = systemTail
                           ? std::move(*systemTail)
                           : commandTail(std::vector<std::string_view>(argv + 1, argv + argc));

    const std::string division = reportLead(ErrorCode::divisionByZero, moduleName());
    const std::string overflow = reportLead(ErrorCode::overflow, moduleName());
    std::unique_ptr<Host> host = openHost({division, overflow});
    // A terminal is drawn on through its capabilities; a host's own screen
    // (the Windows console) is a display already.
    std::optional<TerminalInput> keys;
    std::optional<TerminalDisplay> terminalDisplay;
    Display* display = host->display();
    if (Terminal* terminal = host->terminal()) {
      keys.emplace(*terminal);
      terminalDisplay.emplace(*terminal, *keys, *host->terminalCapabilities());
      display = &*terminalDisplay;
    }
    Platform platform{host->streams(),     display,         keys ? &*keys : nullptr,
                      host->consoleKeys(), host->signals(), host->launcher(),
                      startEnvironment(),  host->programFiles()};
    return runProgram(platform, tail);
  } catch (const std::bad_alloc&) {
    // Short of memory where the run could not report it itself: before it
    // started, or in its end (endRun). The console has been put back as the
    // host went.
    writeStartOutOfMemory();
    return 0;
  }
}
