/*
 * Sends one built line at a time through the command interpreter and turns a failed start into the
 * end of the run. The environment is the runner's own copy, used for the program search and handed
 * on to the interpreter; the launcher, console, signals and programs are only referred to and must
 * outlive it.
 */
#include "archive/command_runner.h"

#include <utility>

#include "archive/comspec.h"
#include "archive/program_search.h"
#include "lifecycle/run_end.h"

namespace archset {

CommandRunner::CommandRunner(std::vector<std::string> environment, ProcessLauncher& launcher,
                             Console& console, Signals& signals, ProgramFiles* programs)
    : environment_(std::move(environment)),
      launcher_(launcher),
      console_(console),
      signals_(signals),
      programs_(programs) {}

void CommandRunner::requireProgram(std::string_view name) {
  if (programs_ && !programFound(name, environment_, *programs_))
    failRun(ErrorCode::illegalFunctionCall);
}

void CommandRunner::runLine(const std::string& line) {
  std::string interpreter = interpreterPath(environment_);

  // The break keys are ignored before the terminal can send them as signals.
  signals_.lend();
  console_.lend();
  LaunchOutcome outcome = launcher_.run(interpreter, {"/C", line}, environment_);
  // Taken back in reverse order and before the outcome is examined, since failRun would leave
  // without restoring them.
  console_.takeBack();
  signals_.takeBack();

  switch (outcome) {
    case LaunchOutcome::ended:
      return;
    case LaunchOutcome::outOfMemory:
      failRun(ErrorCode::outOfMemory);
      return;
    case LaunchOutcome::cannotStart:
      failRun(ErrorCode::illegalFunctionCall);
      return;
  }
}

}  // namespace archset
