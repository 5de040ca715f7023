#include "driver/program.h"

#include <new>

#include "console/console.h"
#include "driver/banner.h"
#include "driver/end_sequence.h"
#include "driver/open_files.h"
#include "driver/option.h"
#include "driver/run_end.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace archset {

namespace {

// Runs the job of the option; never returns.
[[noreturn]] void runJob(Job job, Console& console) {
  switch (job) {
    case Job::backup:
    case Job::pathEntry:
    case Job::restore:
    case Job::reviewMenu:
      endProgram();
    case Job::help:
      printHelp(console);
      endProgram();
  }
  endProgram();
}

}  // namespace

int runProgram(Platform& platform, std::string_view tail) {
  // Break and fault handling first, then the terminal in the program's mode:
  // from here on every end puts both back.
  platform.signals.takeOver();
  if (platform.terminal) platform.terminal->enterProgramMode();

  OpenFiles openFiles;
  Console console(platform.terminal, platform.streams);
  EndServices endServices{console, openFiles, platform.signals};

  try {
    try {
      console.clearScreen();
      printBanner(console);
      runJob(matchOption(readOption(tail)), console);
    } catch (const std::bad_alloc&) {
      failRun(ErrorCode::outOfStringSpace);
    }
  } catch (const RunEnd& end) {
    return completeRun(end, endServices);
  }
}

}  // namespace archset
