#pragma once

#include <string_view>
#include <vector>

#include "archive/external_command.h"
#include "config/path_set.h"

namespace archset {

class CommandRunner;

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

// Issues every step in order, each whatever became of the one before.
void runSteps(const std::vector<RunStep>& steps, const PathSet& paths, CommandRunner& runner);

}  // namespace archset
