#pragma once

#include <string_view>

#include "platform/signals.h"

namespace archset {

// The console's control events, as SetConsoleCtrlHandler delivers them.
enum class ControlEvent { ctrlC, ctrlBreak, close, logoff, shutdown };

// What the program does with one.
enum class ControlAction {
  queueBreakKey,   // Ctrl-C, Ctrl-Break while the program has the console:
                   // the break key goes into the keyboard's buffer, where the
                   // next keyboard entry reads it, as it reads a typed one
  leaveToCommand,  // the same while a command runs: the command's affair
  endProcess,      // closing the window, logging off, shutting down: the
                   // command is ended, the console put back, the process ended
};

ControlAction controlActionOf(ControlEvent event, bool lent);

// Which report a hardware exception ends the run with.
enum class FaultKind {
  division,  // an integer or floating-point divide by zero: the divide report
  overflow,  // an integer or floating-point overflow: the overflow report
  other,     // anything else: no report, ended as a crash is on Unix
};

FaultKind faultKindOf(unsigned long exceptionCode);

// Break and fault handling on Windows.
//
// - The console's control events: see ControlAction. The system's own
//   handling (ending the process at once) is never left in force while the
//   program has the console.
// - A divide fault or an overflow (a vectored exception handler, first of
//   all) ends the running command, puts the console back, writes the report
//   line for it with the faulting address as its location, relative to the
//   program's image, and ends the process with code 0, as the Unix build
//   does after SIGFPE.
// - Any other exception nobody handles ends the running command, puts the
//   console back and ends the process with the exception's code, with no
//   crash dialog (SetErrorMode, SetUnhandledExceptionFilter).
// - Critical errors of a drive come back to the program as the errors of
//   its calls (SEM_FAILCRITICALERRORS) rather than as a dialog.
// lend() puts the error mode of the start back (a command inherits it);
// takeBack() takes the program's again; release() puts back everything of
// the start.
class WinSignals final : public Signals {
 public:
  // The reports of the two faults up to their location (at most 128 bytes
  // each).
  WinSignals(std::string_view divisionLead, std::string_view overflowLead);

  void take() override;
  void lend() override;
  void takeBack() override;
  void release() override;
};

}  // namespace archset
