// archset: keeps a backup of a bulletin-board installation on another drive
// and puts it back. README.md and archset(1) describe the options.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/fatal_report.h"
#include "driver/option.h"
#include "driver/program.h"
#include "platform/environment.h"
#include "platform/posix_process.h"
#include "platform/posix_signals.h"
#include "platform/posix_std_streams.h"
#include "platform/posix_terminal.h"

int main(int argc, char** argv) {
  using namespace archset;
  std::string tail = commandTail(std::vector<std::string_view>(argv + 1, argv + argc));

  PosixStdStreams streams;
  std::unique_ptr<Terminal> terminal = openConsoleTerminal(streams);
  PosixSignals signals(reportLead(ErrorCode::divisionByZero, moduleName()),
                       reportLead(ErrorCode::overflow, moduleName()));
  PosixProcessLauncher launcher(signalIgnoredAtStart);
  Platform platform{streams, terminal.get(), signals, launcher, startEnvironment()};
  return runProgram(platform, tail);
}
