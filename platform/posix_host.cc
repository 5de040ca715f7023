/*
 * Builds the POSIX implementation of Host and answers the questions on which platforms differ.
 * openHost makes one object that owns the streams, terminal, signals and launcher; what its
 * accessors hand out is valid only while that object lives. The free functions after openHost need
 * no Host.
 */
#include <unistd.h>

#include "platform/host.h"
#include "platform/host_rules.h"
#include "platform/posix_process.h"
#include "platform/posix_signals.h"
#include "platform/posix_std_streams.h"
#include "platform/posix_terminal.h"
#include "platform/retry.h"
#include "platform/terminfo.h"

namespace archset {
namespace {

class PosixHost final : public Host {
 public:
  explicit PosixHost(const FaultReports& reports)
      : terminal_(openConsoleTerminal(streams_)),
        capabilities_(terminal_ ? loadTerminfo() : nullptr),
        signals_(reports.division, reports.overflow),
        launcher_(signalIgnoredAtStart) {}

  StdStreams& streams() override { return streams_; }
  Terminal* terminal() override { return terminal_.get(); }
  const TerminalCapabilities* terminalCapabilities() override { return capabilities_.get(); }
  Display* display() override { return nullptr; }
  ConsoleKeys* consoleKeys() override { return nullptr; }
  Signals& signals() override { return signals_; }
  ProcessLauncher& launcher() override { return launcher_; }
  ProgramFiles* programFiles() override { return nullptr; }  // doscmd carries the archivers

 private:
  // Members are built in this order: terminal_ is opened from streams_, and capabilities_ is
  // loaded only if terminal_ is not null. Destruction runs backwards, so streams_ outlives the
  // terminal.
  PosixStdStreams streams_;
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<TerminalCapabilities> capabilities_;
  PosixSignals signals_;
  // Notes the signal mask of the start: made before the program changes it.
  PosixProcessLauncher launcher_;
};

}  // namespace

std::unique_ptr<Host> openHost(const FaultReports& reports) {
  return std::make_unique<PosixHost>(reports);
}

std::optional<std::string> systemCommandTail() {
  return std::nullopt;  // argv: the driver joins the arguments
}

void releaseConsoleAtOnce() {
  releaseTerminalFromSignal();
}

void writeStandardOutput(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

bool interpreterExpandsPercentInQuotes() {
  return false;
}

// Path and PATH are two separate variables here.
bool environmentNamesIgnoreCase() {
  return false;
}

// A backslash is an ordinary character in a name: a\b is one file, not b in folder a.
bool pathsUseBackslash() {
  return false;
}

}  // namespace archset
