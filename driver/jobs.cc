/*
 * Runs a backup or a restore: reads the values from the configuration file, hands them to the
 * steps, then sets the closing colour. The values are read in full before the first step can
 * start.
 */
#include "driver/jobs.h"

#include "archive/runs.h"
#include "config/config_file.h"
#include "driver/finish_run.h"

namespace archset {
namespace {

static_assert(std::tuple_size_v<SlotValues> == PathSet::slotCount);

// The six directories and the drive, as the configuration file holds them.
SlotValues readSlotValues(ConfigFile& configFile) {
  PathSet paths = configFile.readPathSet();
  SlotValues values;
  // Slots count from 1, the array from 0: slot 7, the drive, lands in values[6].
  for (int slot = 1; slot <= PathSet::slotCount; ++slot)
    values[static_cast<std::size_t>(slot - 1)] = paths.slot(slot);
  return values;
}

}  // namespace

void runBackupJob(ConfigFile& configFile, CommandRunner& runner, Console& console) {
  runBackup(readSlotValues(configFile), runner, console);
  finishRun(console);
}

void runRestoreJob(ConfigFile& configFile, CommandRunner& runner, Console& console) {
  runRestore(readSlotValues(configFile), runner, console);
  finishRun(console);
}

}  // namespace archset
