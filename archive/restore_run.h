#pragma once

#include <vector>

#include "archive/run_step.h"

namespace archset {

class CommandRunner;
class ConfigFile;
class Console;

// The fourteen commands of a restore, run from the backup drive: the six
// directories made in slot order, each archive of the current directory
// extracted into its directory (messages first), then the executable and
// the configuration file copied into the main directory. The target drive
// is not used.
const std::vector<RunStep>& restoreSteps();

// The /U job: reads the PathSet from the configuration file (a missing or
// short file ends the run before any command), issues restoreSteps()
// through runner, clears the screen and ends with finishRun.
[[noreturn]] void runRestore(ConfigFile& configFile, CommandRunner& runner, Console& console);

}  // namespace archset
