#include "driver/program.h"

#include <memory>
#include <new>

#include "archive/backup_run.h"
#include "archive/command_runner.h"
#include "archive/restore_run.h"
#include "config/config_editor.h"
#include "config/config_file.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "driver/banner.h"
#include "driver/end_sequence.h"
#include "lifecycle/open_files.h"
#include "driver/option.h"
#include "lifecycle/run_end.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace archset {

namespace {

// What the jobs work with, made once at start-up.
struct Run {
  Platform& platform;
  Console& console;
  Keyboard& keyboard;
  ConfigFile& configFile;
  ConfigEditor& editor;
};

// Runs the job of the option; never returns.
[[noreturn]] void runJob(Job job, Run& run) {
  switch (job) {
    case Job::backup:
    case Job::restore: {
      CommandRunner runner(run.platform.environment, run.platform.launcher, run.console,
                           run.platform.signals);
      if (job == Job::backup) runBackup(run.configFile, runner, run.console);
      runRestore(run.configFile, runner, run.console);
    }
    case Job::pathEntry:
      run.editor.runPathEntry();
    case Job::reviewMenu:
      run.editor.runReviewMenu();
    case Job::help:
      break;
  }
  printHelp(run.console);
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
  std::unique_ptr<Keyboard> keyboard = openKeyboard(console, platform.streams);
  EndServices endServices{console, *keyboard, openFiles, platform.signals};
  ConfigFile configFile(openFiles);
  ConfigEditor editor(console, *keyboard, configFile);  // path entry mode: full
  Run run{platform, console, *keyboard, configFile, editor};

  try {
    try {
      console.clearScreen();
      printBanner(console);
      runJob(matchOption(readOption(tail)), run);
    } catch (const std::bad_alloc&) {
      failRun(ErrorCode::outOfStringSpace);
    }
  } catch (const RunEnd& end) {
    return completeRun(end, endServices);
  }
}

}  // namespace archset
