#include "archive/run_step.h"

#include "archive/command_line.h"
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
  // Every line is built before the first is issued: a line that cannot be
  // handed over stops the run before anything is deleted or made.
  std::vector<std::string> lines;
  lines.reserve(steps.size());
  for (const RunStep& step : steps)
    lines.push_back(buildCommandLine(commandFor(step, paths)));
  for (const std::string& line : lines)
    runner.runLine(line);
  console.clearScreen();
  finishRun(console);
}

}  // namespace archset
