#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "archive/external_command.h"

namespace archset {

class CommandRunner;
class Console;

// The seven configured values a run works with, in slot order (slot 1 at
// index 0), each exactly as it was stored.
using SlotValues = std::array<std::string, 7>;

// The slots, by the name of their value.
inline constexpr int kMainSlot = 1, kDataSlot = 2, kMiscSlot = 3, kMenusSlot = 4,
                     kProtocolsSlot = 5, kMessagesSlot = 6, kDriveSlot = 7;

// One argument of a run's step: the slot (1 to 7) whose value begins it, or
// 0 for none, and the fixed text that follows.
struct StepArgument {
  int slot = 0;
  std::string_view fixedText;
};

// One command of a run's fixed sequence.
struct RunStep {
  std::string_view commandWord;
  std::vector<StepArgument> arguments;
};

// The nine commands of a backup: every *.ZIP in the root of the target
// drive deleted, one archive there per directory (messages first), then the
// executable and the configuration file copied to the drive.
const std::vector<RunStep>& backupSteps();

// The fourteen commands of a restore, run from the backup drive: the six
// directories made in slot order, each archive of the current directory
// extracted into its directory (messages first), then the executable and
// the configuration file copied into the main directory. The target drive
// is not used.
const std::vector<RunStep>& restoreSteps();

// The program files the steps start (their command words that are no
// built-in command of the interpreter: PKZIP.EXE, PKUNZIP.EXE), each once,
// in the order of their first step.
std::vector<std::string_view> programsOf(const std::vector<RunStep>& steps);

// The command of step with the values filled in.
ExternalCommand commandFor(const RunStep& step, const SlotValues& values);

// The /B run: builds the command line of every step of backupSteps() (a
// line that cannot be built ends the run before any command), makes sure
// that the interpreter will find the programs it starts (programsOf; one
// missing ends the run before any command), issues them
// in order through runner, each whatever became of the one before, then
// clears the screen. Returns when every step has run.
void runBackup(const SlotValues& values, CommandRunner& runner, Console& console);

// The /U run: the same with restoreSteps().
void runRestore(const SlotValues& values, CommandRunner& runner, Console& console);

}  // namespace archset
