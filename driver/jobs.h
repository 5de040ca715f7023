#pragma once

namespace archset {

class CommandRunner;
class ConfigFile;
class Console;

// The /B job: the seven values read from the configuration file (a missing
// or short file ends the run before any command), the backup's steps
// issued through runner (archive/runs.h), then finishRun. Returns when it
// is done.
void runBackupJob(ConfigFile& configFile, CommandRunner& runner, Console& console);

// The /U job: the same with the restore's steps.
void runRestoreJob(ConfigFile& configFile, CommandRunner& runner, Console& console);

}  // namespace archset
