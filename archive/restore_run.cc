/*
 * Defines a restore as a fixed table of commands and hands it to runStepsFromConfig, which builds
 * every line before the first one runs.
 */
#include "archive/restore_run.h"

namespace archset {
const std::vector<RunStep>& restoreSteps() {
  // The directories come first because extraction and the copies go into them. An MD that fails,
  // as for a directory already there, does not stop the run, since the command's result is never
  // examined.
  static const std::vector<RunStep> steps{
      {"MD", {{kMainSlot, ""}}},
      {"MD", {{kDataSlot, ""}}},
      {"MD", {{kMiscSlot, ""}}},
      {"MD", {{kMenusSlot, ""}}},
      {"MD", {{kProtocolsSlot, ""}}},
      {"MD", {{kMessagesSlot, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSMSG.ZIP"}, {kMessagesSlot, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSMAIN.ZIP"}, {kMainSlot, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSDATA.ZIP"}, {kDataSlot, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSMISC.ZIP"}, {kMiscSlot, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSMENUS.ZIP"}, {kMenusSlot, ""}}},
      {"PKUNZIP.EXE", {{0, "BBSPROT.ZIP"}, {kProtocolsSlot, ""}}},
      {"COPY", {{0, "ARCHSET.EXE"}, {kMainSlot, ""}}},
      {"COPY", {{0, "RGARCH.CFG"}, {kMainSlot, ""}}},
  };
  return steps;
}

void runRestore(ConfigFile& configFile, CommandRunner& runner, Console& console) {
  runStepsFromConfig(restoreSteps(), configFile, runner, console);
}

}  // namespace archset
