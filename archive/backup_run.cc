#include "archive/backup_run.h"

#include "archive/command_runner.h"
#include "config/config_file.h"
#include "console/console.h"
#include "driver/finish_run.h"

namespace archset {
namespace {

constexpr int kMain = 1, kData = 2, kMisc = 3, kMenus = 4, kProtocols = 5, kMessages = 6,
              kDrive = 7;

}  // namespace

const std::vector<RunStep>& backupSteps() {
  static const std::vector<RunStep> steps{
      {"DEL", {{kDrive, ":\\*.ZIP"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDrive, ":\\BBSMSG.ZIP"}, {kMessages, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDrive, ":\\BBSMAIN.ZIP"}, {kMain, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDrive, ":\\BBSDATA.ZIP"}, {kData, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDrive, ":\\BBSMISC.ZIP"}, {kMisc, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDrive, ":\\BBSMENUS.ZIP"}, {kMenus, "\\*.*"}}},
      {"PKZIP.EXE", {{0, "-EX"}, {kDrive, ":\\BBSPROT.ZIP"}, {kProtocols, "\\*.*"}}},
      {"COPY", {{0, "ARCHSET.EXE"}, {kDrive, ":"}}},
      {"COPY", {{0, "RGARCH.CFG"}, {kDrive, ":"}}},
  };
  return steps;
}

void runBackup(ConfigFile& configFile, CommandRunner& runner, Console& console) {
  configFile.close();
  PathSet paths = configFile.readPathSet();
  runSteps(backupSteps(), paths, runner);
  console.clearScreen();
  finishRun(console);
}

}  // namespace archset
