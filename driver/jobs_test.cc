// The backup and the restore run, through the real command runner and
// configuration file, with the interpreter's starts recorded.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/jobs.h"

#include "archive/command_runner.h"
#include "archive/runner_fakes_for_test.h"
#include "config/config_file.h"
#include "config/config_records_for_test.h"
#include "console/console.h"
#include "console/fake_terminal.h"
#include "lifecycle/open_files.h"
#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"
#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

enum class RunKind { backup, restore };

const char* runName(RunKind run) {
  return run == RunKind::backup ? "backup" : "restore";
}

// Values as typed, in small letters where a user might; slot order 1 to 7.
const std::vector<std::string> kValues{
    "c:\\rg", "C:\\RG\\DATA", "c:\\rg\\misc", "C:\\RG\\MENUS", "C:\\RG\\PROT", "c:\\rg\\msgs", "a",
};

// The file of values (config/config_records_for_test.h).
void writeConfig(const std::vector<std::string>& values) {
  std::ofstream("rgarch.cfg", std::ios::binary)
      << configRecords(std::vector<std::string_view>(values.begin(), values.end()));
}

// One run in a fresh current directory, its console without a terminal.
struct RunIn {
  RunIn()
      : log(),
        launcher(log),
        signals(log),
        console(nullptr, streams),
        runner({"COMSPEC=/bin/doscmd"}, launcher, console, signals),
        configFile(openFiles) {}

  // The code the run ended with (none: the job returned, its normal end).
  ErrorCode run(RunKind which) {
    return endCodeOf([&] {
      if (which == RunKind::backup)
        runBackupJob(configFile, runner, console);
      else
        runRestoreJob(configFile, runner, console);
    });
  }

  ScopedTempDir directory;
  FakeStdStreams streams{Stream::redirected, Stream::redirected};
  RunnerLog log;
  FakeLauncher launcher;
  FakeSignals signals;
  Console console;
  CommandRunner runner;
  OpenFiles openFiles;
  ConfigFile configFile;
};

struct StepLine {
  RunKind run;
  int step;
  std::string line;
};

const StepLine kStepLines[] = {
    {RunKind::backup, 1, R"(DEL "A:\*.ZIP")"},
    {RunKind::backup, 2, R"(PKZIP.EXE -EX "A:\BBSMSG.ZIP" "C:\RG\MSGS\*.*")"},
    {RunKind::backup, 3, R"(PKZIP.EXE -EX "A:\BBSMAIN.ZIP" "C:\RG\*.*")"},
    {RunKind::backup, 4, R"(PKZIP.EXE -EX "A:\BBSDATA.ZIP" "C:\RG\DATA\*.*")"},
    {RunKind::backup, 5, R"(PKZIP.EXE -EX "A:\BBSMISC.ZIP" "C:\RG\MISC\*.*")"},
    {RunKind::backup, 6, R"(PKZIP.EXE -EX "A:\BBSMENUS.ZIP" "C:\RG\MENUS\*.*")"},
    {RunKind::backup, 7, R"(PKZIP.EXE -EX "A:\BBSPROT.ZIP" "C:\RG\PROT\*.*")"},
    {RunKind::backup, 8, R"(COPY ARCHSET.EXE "A:")"},
    {RunKind::backup, 9, R"(COPY RGARCH.CFG "A:")"},
    {RunKind::restore, 1, R"(MD "C:\RG")"},
    {RunKind::restore, 2, R"(MD "C:\RG\DATA")"},
    {RunKind::restore, 3, R"(MD "C:\RG\MISC")"},
    {RunKind::restore, 4, R"(MD "C:\RG\MENUS")"},
    {RunKind::restore, 5, R"(MD "C:\RG\PROT")"},
    {RunKind::restore, 6, R"(MD "C:\RG\MSGS")"},
    {RunKind::restore, 7, R"(PKUNZIP.EXE BBSMSG.ZIP "C:\RG\MSGS")"},
    {RunKind::restore, 8, R"(PKUNZIP.EXE BBSMAIN.ZIP "C:\RG")"},
    {RunKind::restore, 9, R"(PKUNZIP.EXE BBSDATA.ZIP "C:\RG\DATA")"},
    {RunKind::restore, 10, R"(PKUNZIP.EXE BBSMISC.ZIP "C:\RG\MISC")"},
    {RunKind::restore, 11, R"(PKUNZIP.EXE BBSMENUS.ZIP "C:\RG\MENUS")"},
    {RunKind::restore, 12, R"(PKUNZIP.EXE BBSPROT.ZIP "C:\RG\PROT")"},
    {RunKind::restore, 13, R"(COPY ARCHSET.EXE "C:\RG")"},
    {RunKind::restore, 14, R"(COPY RGARCH.CFG "C:\RG")"},
};

std::vector<std::string> expectedLines(RunKind run) {
  std::vector<std::string> lines;
  for (const StepLine& s : kStepLines) {
    if (s.run == run) {
      EXPECT_EQ(s.step, static_cast<int>(lines.size()) + 1) << "table out of order";
      lines.push_back(s.line);
    }
  }
  return lines;
}

TEST(Runs, IssueEveryStepInOrderThenClearTheScreenAndFinish) {
  for (RunKind which : {RunKind::backup, RunKind::restore}) {
    SCOPED_TRACE(runName(which));
    RunIn r;
    writeConfig(kValues);
    r.console.setColor(Color::brightWhite);
    r.console.printLine("banner");
    EXPECT_EQ(r.run(which), ErrorCode::none);
    EXPECT_EQ(r.launcher.lines(), expectedLines(which));
    for (const Launch& launch : r.launcher.launches) {
      EXPECT_EQ(launch.path, "/bin/doscmd");
      EXPECT_EQ(launch.arguments.at(0), "/C");
    }
    EXPECT_EQ(r.console.screen().lineText(1), std::string(80, ' '));
    EXPECT_EQ(r.console.screen().cursorLine(), 1);
    EXPECT_EQ(r.console.screen().foreground(), Color::lightGrey);
    EXPECT_FALSE(r.configFile.isOpen());
  }
}

TEST(Runs, RestoreIgnoresTheTargetDrive) {
  RunIn r;
  std::vector<std::string> values = kValues;
  values[6] = "\" & rm -rf x";  // would stop any command that used it
  writeConfig(values);
  EXPECT_EQ(r.run(RunKind::restore), ErrorCode::none);
  EXPECT_EQ(r.launcher.lines(), expectedLines(RunKind::restore));
}

TEST(Runs, AMissingOrShortConfigurationStopsBeforeAnyCommand) {
  for (RunKind which : {RunKind::backup, RunKind::restore}) {
    SCOPED_TRACE(runName(which));
    {
      RunIn r;
      EXPECT_EQ(r.run(which), ErrorCode::fileNotFound);
      EXPECT_TRUE(r.launcher.launches.empty());
    }
    {
      RunIn r;
      writeConfig({kValues.begin(), kValues.begin() + 6});
      EXPECT_EQ(r.run(which), ErrorCode::inputPastEndOfFile);
      EXPECT_TRUE(r.launcher.launches.empty());
    }
  }
}

// A value that makes one step's line 125 characters long, or that the
// quoted form cannot carry, stops the run before its first command, so that
// nothing is deleted or made by a run that cannot finish.
struct StopCase {
  RunKind run;
  int slot;
  std::string value;
};

TEST(Runs, AStepThatCannotBeHandedOverStopsTheRunBeforeAnyCommand) {
  const StopCase cases[] = {
      // PKZIP.EXE -EX "A:\BBSMSG.ZIP" "...\*.*": 36 + 89 characters.
      {RunKind::backup, 6, "C:\\" + std::string(86, 'M')},
      {RunKind::backup, 7, "A\""},
      {RunKind::backup, 3, "C:\\MISC\r\nDEL *.*"},
      // Used by step 7 of 9 only.
      {RunKind::backup, 5, "C:\\" + std::string(100, 'P')},
      // MD "...": 5 + 120 characters.
      {RunKind::restore, 5, std::string(120, 'p')},
      {RunKind::restore, 1, "C:\\\"RG"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(std::string(runName(c.run)) + " slot " + std::to_string(c.slot));
    RunIn r;
    std::vector<std::string> values = kValues;
    values[c.slot - 1] = c.value;
    writeConfig(values);
    EXPECT_EQ(r.run(c.run), ErrorCode::illegalFunctionCall);
    EXPECT_EQ(r.launcher.lines(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace archset
