#pragma once

#include <vector>

#include "archive/run_step.h"

namespace archset {

class CommandRunner;
class ConfigFile;
class Console;

// The nine commands of a backup: every *.ZIP in the root of the target
// drive deleted, one archive there per directory (messages first), then the
// executable and the configuration file copied to the drive.
const std::vector<RunStep>& backupSteps();

// The /B job: reads the PathSet from the configuration file (a missing or
// short file ends the run before any command), issues backupSteps() through
// runner, clears the screen and ends with finishRun.
[[noreturn]] void runBackup(ConfigFile& configFile, CommandRunner& runner, Console& console);

}  // namespace archset
