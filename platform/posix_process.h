#pragma once

#include <signal.h>

#include "platform/process.h"

namespace archset {

// ProcessLauncher through posix_spawn and waitpid.
//
// The child starts with the signal dispositions and the signal mask of the
// program's start, whatever the program has changed since: every signal is
// reset to its default action except those that were ignored at start, which
// stay ignored as the child inherits them; SIGINT and SIGQUIT are always
// reset, so that the break keys reach every command. The program's own
// dispositions are not touched.
class PosixProcessLauncher final : public ProcessLauncher {
 public:
  // Notes the signal mask now in force as the mask of the start: construct
  // before the program changes its mask. signalIgnoredAtStart tells whether
  // a signal's disposition was SIG_IGN at start.
  explicit PosixProcessLauncher(bool (*signalIgnoredAtStart)(int signal));

  LaunchOutcome run(const std::string& path, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) override;

 private:
  bool (*signalIgnoredAtStart_)(int);
  sigset_t startMask_;
};

}  // namespace archset
