#include "archive/restore_run.h"

#include "archive/command_runner.h"
#include "config/config_file.h"
#include "console/console.h"
#include "driver/finish_run.h"

namespace archset {
namespace {

constexpr int kMain = 1, kData = 2, kMisc = 3, kMenus = 4, kProtocols = 5, kMessages = 6;

}  // namespace

const std::vector<RunStep>& restoreSteps() {
  static const std::vector<RunStep> steps{
      {"MD", {{kMain, ""}}},
      {"MD", {{kData, ""}}},
      {"MD", {{kMisc, ""}}},
      {"MD", {{kMenus, ""}}},
      {"MD", {{kProtocols, ""}}},
      {"MD", {{kMessages, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSMSG.ZIP"}, {kMessages, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSMAIN.ZIP"}, {kMain, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSDATA.ZIP"}, {kData, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSMISC.ZIP"}, {kMisc, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSMENUS.ZIP"}, {kMenus, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSPROT.ZIP"}, {kProtocols, ""}}},
      {"COPY", {{0, "ARCHSET.EXE"}, {kMain, ""}}},
      {"COPY", {{0, "RGARCH.CFG"}, {kMain, ""}}},
  };
  return steps;
}

void runRestore(ConfigFile& configFile, CommandRunner& runner, Console& console) {
  configFile.close();
  PathSet paths = configFile.readPathSet();
  runSteps(restoreSteps(), paths, runner);
  console.clearScreen();
  finishRun(console);
}

}  // namespace archset
