#pragma once

#include <string_view>

#include "platform/signals.h"

namespace archset {

// Signal handling on a POSIX host.
//
// - SIGFPE (a divide fault or an overflow) writes the report line for it
//   ("Division by zero" or "Overflow", with the faulting address as the
//   location), after ending the command that is running, if any, with
//   SIGTERM (endCommandsFromSignal), puts the terminal back and ends the
//   process with code 0. It
//   cannot wait for a key: nothing but async-signal-safe calls may run in
//   the handler.
// - Every other signal whose default action ends the process (SIGTERM,
//   SIGHUP, SIGINT and SIGQUIT, which keys cannot send while the terminal is
//   in the program's mode, the crash signals, SIGUSR1, SIGALRM and the rest,
//   the real-time signals) first ends the command that is running, if any
//   (endCommandsFromSignal), then puts the terminal back and ends the process
//   the way the signal does by default (128 + signal). Open files lose
//   nothing: the configuration is replaced whole or not at all, a new
//   version being written is removed (removeReplacementFromSignal), and the
//   system closes the descriptors.
// - SIGPIPE and SIGXFSZ are ignored: a closed output and a file grown past
//   the size limit fail the write (EPIPE, EFBIG) instead.
// - SIGTSTP, SIGTTIN and SIGTTOU put the terminal back in the mode of the
//   start, show the cursor and stop the process; SIGCONT takes the terminal
//   again, and the wait for a key draws the screen again
//   (resumeTerminalFromSignal).
// A signal ignored at start stays ignored.
class PosixSignals final : public Signals {
 public:
  // The SIGFPE reports up to their location (at most 128 bytes each; see
  // reportLead in driver/fatal_report.h): the handler writes the lead, the
  // location and a line end.
  PosixSignals(std::string_view divisionLead, std::string_view overflowLead);

  // Takes the room to note every signal's start at its first call, which
  // may throw std::bad_alloc.
  void take() override;
  // SIGFPE, SIGPIPE and SIGXFSZ alone.
  void takeForOutputOnly() override;
  void lend() override;
  void takeBack() override;
  void release() override;
};

// Whether sig was ignored (SIG_IGN) when take() noted the start; false
// before take() and for signals it did not note (takeForOutputOnly() notes
// only its own, for a run that starts no command). The command runner
// starts children with every other signal at its default disposition.
bool signalIgnoredAtStart(int sig);

}  // namespace archset
