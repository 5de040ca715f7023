/*
 * Builds the Windows host, which owns one object for each service and lends it out by reference or
 * pointer. A service that cannot be had is answered with null: the terminal always, the display
 * when there is no console screen, the console keys when input is redirected. The free functions
 * at the end answer for the platform without needing a host object.
 */
#include <windows.h>

#include <optional>

#include "platform/host.h"
#include "platform/host_rules.h"
#include "platform/win_console_display.h"
#include "platform/win_console_keys.h"
#include "platform/win_console_state.h"
#include "platform/win_process.h"
#include "platform/win_program_files.h"
#include "platform/win_signals.h"
#include "platform/win_std_streams.h"
#include "platform/win_text.h"

namespace archset {
namespace {

class WinHost final : public Host {
 public:
  explicit WinHost(const FaultReports& reports) : signals_(reports.division, reports.overflow) {
    // Must come before consoleOutput(), which may return the CONOUT$ handle that this call opens.
    noteConsoleStart();
    // As on a terminal: the screen is drawn on even when standard output is
    // redirected, while printed text goes there.
    if (consoleOutput()) display_.emplace();
  }
  // The body runs before the members are destroyed, so display_ and signals_ still exist while the
  // console is put back.
  ~WinHost() override { putConsoleStartBack(); }

  StdStreams& streams() override { return streams_; }
  Terminal* terminal() override { return nullptr; }
  const TerminalCapabilities* terminalCapabilities() override { return nullptr; }
  Display* display() override { return display_ ? &*display_ : nullptr; }
  ConsoleKeys* consoleKeys() override { return streams_.inputIsConsole() ? &keys_ : nullptr; }
  Signals& signals() override { return signals_; }
  ProcessLauncher& launcher() override { return launcher_; }
  ProgramFiles* programFiles() override { return &programFiles_; }

 private:
  WinStdStreams streams_;
  std::optional<WinConsoleDisplay> display_;
  WinConsoleKeys keys_;
  WinSignals signals_;
  WinProcessLauncher launcher_;
  WinProgramFiles programFiles_;
};

}  // namespace

std::unique_ptr<Host> openHost(const FaultReports& reports) {
  return std::make_unique<WinHost>(reports);
}

std::optional<std::string> systemCommandTail() {
  return programBytesFromWide(tailAfterProgramName(::GetCommandLineW()));
}

void releaseConsoleAtOnce() {
  putConsoleStartBack();
}

// Whether the handle took every byte is not passed on to the caller.
void writeStandardOutput(std::string_view bytes) {
  writeStandardHandle(bytes);
}

bool interpreterExpandsPercentInQuotes() {
  return true;
}

bool environmentNamesIgnoreCase() {
  return true;
}

bool pathsUseBackslash() {
  return true;
}

}  // namespace archset
