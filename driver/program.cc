#include "driver/program.h"

#include <memory>
#include <new>

#include "archive/command_runner.h"
#include "config/config_editor.h"
#include "config/config_file.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "driver/banner.h"
#include "driver/end_sequence.h"
#include "driver/finish_run.h"
#include "driver/jobs.h"
#include "driver/option.h"
#include "lifecycle/open_files.h"
#include "lifecycle/run_end.h"
#include "platform/signals.h"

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

// Runs the job of the option; returns when it is done. Kept apart from the
// start: a job's locals take stack only while it runs, and the help, which
// ends at once, stays within the stack pages the start touches.
[[gnu::noinline]] void runJob(Job job, Run& run) {
  switch (job) {
    case Job::backup:
    case Job::restore: {
      CommandRunner runner(run.platform.environment, run.platform.launcher, run.console,
                           run.platform.signals, run.platform.programFiles);
      if (job == Job::backup)
        runBackupJob(run.configFile, runner, run.console);
      else
        runRestoreJob(run.configFile, runner, run.console);
      return;
    }
    case Job::pathEntry:
      run.editor.runPathEntry();
      finishRun(run.console);
      return;
    case Job::reviewMenu:
      run.editor.runReviewMenu();
      finishRun(run.console);
      return;
    case Job::help:
      printHelp(run.console);  // it stays on the screen
      run.console.flush();
      return;
  }
}

}  // namespace

int runProgram(Platform& platform, std::string_view tail) {
  // Break and fault handling first, then the display in the program's use
  // (the console takes it): from here on every end puts both back. The help
  // written to a file or a pipe holds nothing that a signal would have to put
  // back.
  const Job job = matchOption(readOption(tail));
  if (job == Job::help && !platform.display)
    platform.signals.takeForOutputOnly();
  else
    platform.signals.take();

  OpenFiles openFiles;
  Console console(platform.display, platform.streams);
  std::unique_ptr<Keyboard> keyboard =
      openKeyboard(platform.keys, platform.consoleKeys, platform.streams);
  EndServices endServices{console, *keyboard, openFiles, platform.signals};
  ConfigFile configFile(openFiles);
  ConfigEditor editor(console, *keyboard, configFile);  // path entry mode: full
  Run run{platform, console, *keyboard, configFile, editor};

  RunEnd end;  // the normal end, unless a failure or the break ends the run early
  // The banner and the help reach a file or a pipe in one write.
  if (job == Job::help) console.holdOutput();
  try {
    try {
      console.clearScreen();
      printBanner(console);
      runJob(job, run);
    } catch (const std::bad_alloc&) {
      failRun(ErrorCode::outOfStringSpace);
    }
  } catch (const RunEnd& early) {
    end = early;
  }
  return endRun(end, endServices);
}

}  // namespace archset
