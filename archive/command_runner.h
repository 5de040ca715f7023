#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "platform/signals.h"

namespace archset {

// Hands external commands, one at a time, to the command interpreter and
// waits for each. Keeps nothing from one command to the next.
class CommandRunner {
 public:
  // environment: the program's environment as it was given at start, entry
  // by entry; it names the interpreter and is what the interpreter gets.
  // programs: the files among which the interpreter finds the archivers;
  // null where it carries them itself.
  CommandRunner(std::vector<std::string> environment, ProcessLauncher& launcher, Console& console,
                Signals& signals, ProgramFiles* programs = nullptr);

  // Before the first command of a run: ends the run with "Illegal function
  // call", the report of a program that cannot be started, unless the
  // interpreter will find the program file name (PKZIP.EXE) by its own
  // rules (archive/program_search.h). Without ProgramFiles there is nothing
  // to look for and it returns.
  void requireProgram(std::string_view name);

  // Chooses the interpreter (archive/comspec.h) and starts it with the two
  // arguments "/C" and line, a line built already (buildCommandLine). While
  // it runs the break keys are the command's and the terminal is in the mode
  // of the start (Console::lend); afterwards both come back, whether or not
  // it started. Returns when it has ended, however it ended; what it did is
  // never examined.
  //
  // Ends the run with "Illegal function call" for an interpreter that cannot
  // be started, and with "Out of memory" when the system lacks the memory to
  // start it.
  void runLine(const std::string& line);

 private:
  std::vector<std::string> environment_;
  ProcessLauncher& launcher_;
  Console& console_;
  Signals& signals_;
  ProgramFiles* programs_;
};

}  // namespace archset
