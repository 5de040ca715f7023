/*
 * Turns two fixed tables of steps, one for backup and one for restore, into command lines and
 * issues them through a runner. Both runs take the same path: a step and the slot values give an
 * ExternalCommand, that gives a line, and the lines go out in table order once all are built and
 * the programs checked. The tables name slots instead of paths, so they serve whatever values a
 * run gets.
 */
#include "archive/runs.h"

#include <algorithm>

#include "archive/command_line_builder.h"
#include "archive/command_runner.h"
#include "console/console.h"

namespace archset {
namespace {

void runSteps(const std::vector<RunStep>& steps, const SlotValues& values, CommandRunner& runner,
              Console& console) {
  // Every line is built before the first is issued: a line that cannot be
  // handed over stops the run before anything is deleted or made.
  std::vector<std::string> lines;
  lines.reserve(steps.size());
  for (const RunStep& step : steps)
    lines.push_back(buildCommandLine(commandFor(step, values)));
  // Nor does a run whose archivers cannot be found: a backup's DEL would
  // leave the medium with no archive at all.
  for (std::string_view program : programsOf(steps))
    runner.requireProgram(program);
  // A failed line does not end the loop: if MD finds its directory already there, the extraction
  // into it is still issued.
  for (const std::string& line : lines)
    runner.runLine(line);
  console.clearScreen();
}

}  // namespace

const std::vector<RunStep>& backupSteps() {
  // DEL has to stay first, because its pattern also matches the archives that the PKZIP steps
  // make. The fixed text supplies the colon: with A in the drive slot, the first argument is
  // A:\*.ZIP.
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

const std::vector<RunStep>& restoreSteps() {
  // Each directory is made before the extraction that fills it. An empty fixed text leaves the
  // slot's value as the whole argument.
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

std::vector<std::string_view> programsOf(const std::vector<RunStep>& steps) {
  std::vector<std::string_view> programs;
  for (const RunStep& step : steps) {
    // The interpreter's own commands are bare words; a program has its file
    // name's extension.
    if (step.commandWord.find('.') == std::string_view::npos) continue;
    // The search keeps the order of first use: a backup's six PKZIP.EXE steps give one entry.
    if (std::find(programs.begin(), programs.end(), step.commandWord) == programs.end())
      programs.push_back(step.commandWord);
  }
  return programs;
}

ExternalCommand commandFor(const RunStep& step, const SlotValues& values) {
  ExternalCommand command{std::string(step.commandWord), {}};
  for (const StepArgument& argument : step.arguments) {
    CommandArgument built;
    // Slots count from 1 and the array from 0, so kDriveSlot, 7, reads index 6. Slot 0 must be
    // kept out, as its index would wrap far past the end.
    if (argument.slot != 0) built.slotValue = values[static_cast<std::size_t>(argument.slot - 1)];
    built.fixedText = argument.fixedText;
    command.argumentList.push_back(std::move(built));
  }
  return command;
}

void runBackup(const SlotValues& values, CommandRunner& runner, Console& console) {
  runSteps(backupSteps(), values, runner, console);
}

void runRestore(const SlotValues& values, CommandRunner& runner, Console& console) {
  runSteps(restoreSteps(), values, runner, console);
}

}  // namespace archset
