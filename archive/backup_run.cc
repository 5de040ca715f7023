/*
 * Defines a backup as a fixed table of commands, which runStepsFromConfig fills from the
 * configured slots, turns into lines and runs in order.
 */
#include "archive/backup_run.h"

namespace archset {
const std::vector<RunStep>& backupSteps() {
  // DEL must stay first, since after the archivers it would delete the new archives. With drive a,
  // the argument {kDriveSlot, ":\\BBSMSG.ZIP"} becomes "A:\BBSMSG.ZIP".
  static const std::vector<RunStep> steps{
      {"DEL", {{kDriveSlot, ":\\*.ZIP"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDriveSlot, ":\\BBSMSG.ZIP"}, {kMessagesSlot, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDriveSlot, ":\\BBSMAIN.ZIP"}, {kMainSlot, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDriveSlot, ":\\BBSDATA.ZIP"}, {kDataSlot, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDriveSlot, ":\\BBSMISC.ZIP"}, {kMiscSlot, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDriveSlot, ":\\BBSMENUS.ZIP"}, {kMenusSlot, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDriveSlot, ":\\BBSPROT.ZIP"}, {kProtocolsSlot, "\\*.*"}}},
      {"COPY", {{0, "ARCHSET.EXE"}, {kDriveSlot, ":"}}},
      {"COPY", {{0, "RGARCH.CFG"}, {kDriveSlot, ":"}}},
  };
  return steps;
}

void runBackup(ConfigFile& configFile, CommandRunner& runner, Console& console) {
  runStepsFromConfig(backupSteps(), configFile, runner, console);
}

}  // namespace archset
