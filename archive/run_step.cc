#include "archive/run_step.h"

#include "archive/command_runner.h"
#include "config/config_file.h"
#include "console/console.h"
#include "driver/finish_run.h"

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

void runStepsFromConfig(const std::vector<RunStep>& steps, ConfigFile& configFile,
                        CommandRunner& runner, Console& console) {
  configFile.close();  // nothing is open at this point; a run opens only to read
  PathSet paths = configFile.readPathSet();
  for (const RunStep& step : steps)
    runner.runCommand(commandFor(step, paths));
  console.clearScreen();
  finishRun(console);
}

}  // namespace archset
