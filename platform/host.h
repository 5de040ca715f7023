#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_keys.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "platform/signals.h"
#include "platform/std_streams.h"
#include "platform/terminal.h"
#include "platform/terminal_capabilities.h"

namespace archset {

// The services of the host that one run of archset uses, made once at the
// start in the order the host needs them.
class Host {
 public:
  virtual ~Host() = default;

  virtual StdStreams& streams() = 0;
  // The screen and the keyboard as a terminal, and what its terminfo entry
  // says it can do; null when there is none (on Windows, always).
  virtual Terminal* terminal() = 0;
  virtual const TerminalCapabilities* terminalCapabilities() = 0;
  // A screen of the host's own that is no terminal (the Windows console),
  // and the key events of its keyboard; null where there is none.
  virtual Display* display() = 0;
  virtual ConsoleKeys* consoleKeys() = 0;
  virtual Signals& signals() = 0;
  virtual ProcessLauncher& launcher() = 0;
  // The files among which the command interpreter finds the archivers;
  // null where it carries them itself (doscmd).
  virtual ProgramFiles* programFiles() = 0;
};

// The reports that a divide fault and an overflow write, up to their
// location (reportLead in driver/fatal_report.h).
struct FaultReports {
  std::string_view division;
  std::string_view overflow;
};

// This host's services. Made before the program changes anything of the
// process.
std::unique_ptr<Host> openHost(const FaultReports& reports);

// The command tail as the system handed it over, where it hands over one
// (the raw command line after the program's name, in the console's code
// page); nullopt where the program is given separate arguments.
std::optional<std::string> systemCommandTail();

// For an end without memory or from a handler (no allocation, no lock):
// puts the console or terminal back as the start found it.
void releaseConsoleAtOnce();

// Every byte to standard output, without allocating.
void writeStandardOutput(std::string_view bytes);

}  // namespace archset
