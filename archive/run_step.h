#pragma once

#include <string_view>
#include <vector>

#include "archive/external_command.h"
#include "config/path_set.h"

namespace archset {

class CommandRunner;
class ConfigFile;
class Console;

// The PathSet slots, by the name of their value.
inline constexpr int kMainSlot = 1, kDataSlot = 2, kMiscSlot = 3, kMenusSlot = 4,
                     kProtocolsSlot = 5, kMessagesSlot = 6, kDriveSlot = 7;

// One argument of a run's step: the PathSet slot (1 to 7) whose value begins
// it, or 0 for none, and the fixed text that follows.
struct StepArgument {
  int slot = 0;
  std::string_view fixedText;
};

// One command of a run's fixed sequence.
struct RunStep {
  std::string_view commandWord;
  std::vector<StepArgument> arguments;
};

// The command of step with the values of paths filled in.
ExternalCommand commandFor(const RunStep& step, const PathSet& paths);

// A run of backup or restore: reads the PathSet from the configuration file
// (a missing or short file ends the run before any command), builds the
// command line of every step (a line that cannot be built ends the run, still
// before any command), issues them in order, each whatever became of the one
// before, then clears the screen and ends the run with finishRun.
[[noreturn]] void runStepsFromConfig(const std::vector<RunStep>& steps, ConfigFile& configFile,
                                     CommandRunner& runner, Console& console);

}  // namespace archset
