#include "archive/run_step.h"

#include "archive/command_runner.h"

namespace archset {

ExternalCommand commandFor(const RunStep& step, const PathSet& paths) {
  ExternalCommand command{std::string(step.commandWord), {}};
  for (const StepArgument& argument : step.arguments) {
    CommandArgument built;
    if (argument.slot != 0) built.slotValue = paths.slot(argument.slot);
    built.fixedText = argument.fixedText;
    command.argumentList.push_back(std::move(built));
  }
  return command;
}

void runSteps(const std::vector<RunStep>& steps, const PathSet& paths, CommandRunner& runner) {
  for (const RunStep& step : steps)
    runner.runCommand(commandFor(step, paths));
}

}  // namespace archset
