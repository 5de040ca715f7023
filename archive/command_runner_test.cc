/*
 * Drives the runner, and then whole backup and restore runs, against fakes instead of a real
 * interpreter. The launcher, signals and terminal all report into one log, so a test can compare
 * the order of their events as a single list. RunnerOn wires these together for most tests, and
 * endCodeOf turns the way a run ended into a code to compare.
 */
#include "archive/command_runner.h"
#include "archive/comspec.h"

#include <gtest/gtest.h>

#include "archive/runner_fakes_for_test.h"
#include "archive/runs.h"
#include "console/fake_terminal_display.h"
#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"

namespace archset {
namespace {

// COMSPEC stands between two other entries, so the tests show both that it is found there and that
// the whole list is passed on in order.
const std::vector<std::string> kEnvironment{"PATH=/bin", "COMSPEC=/opt/doscmd", "HOME=/h"};

const std::string kCopy = "COPY RGARCH.CFG \"A:\"";

// A runner on a fake terminal whose cursor reply comes at every request.
struct RunnerOn {
  explicit RunnerOn(std::vector<std::string> environment = kEnvironment,
                    ProgramFiles* programs = nullptr)
      : log(&terminal),
        launcher(log),
        signals(log),
        console(&terminal.display, streams),
        runner(std::move(environment), launcher, console, signals, programs) {
    // Done after the console is built, so that the record compared later holds only what the
    // command itself causes.
    terminal.cursorReply = "\x1b[5;1R";
    terminal.clearRecord();
  }

  // The code the command ended the run with; none when it returned.
  ErrorCode run(const std::string& line) {
    return endCodeOf([&] { runner.runLine(line); });
  }

  // The order of these members matters: each is built from references to earlier ones, and the
  // runner, which refers to most of them, comes last and is destroyed first.
  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  RunnerLog log;
  FakeLauncher launcher;
  FakeSignals signals;
  Console console;
  CommandRunner runner;
};

// The calls nest: signals are lent first and taken back last, so the terminal is never in the
// command's hands while the break keys are still the program's.
const std::vector<std::string> kAroundTheStart{"signals lend", "terminal lend", "run",
                                               "terminal take", "signals takeBack"};

TEST(CommandRunner, HandsTheLineToTheInterpreterWithTheTerminalAndBreakKeysGivenOver) {
  RunnerOn r;
  EXPECT_EQ(r.run(kCopy), ErrorCode::none);
  ASSERT_EQ(r.launcher.launches.size(), 1u);
  const Launch& launch = r.launcher.launches[0];
  EXPECT_EQ(launch.path, "/opt/doscmd");
  EXPECT_EQ(launch.arguments, (std::vector<std::string>{"/C", kCopy}));
  EXPECT_EQ(launch.environment, kEnvironment);
  EXPECT_EQ(r.log.events(), kAroundTheStart);
  // The cursor position the terminal reported is the output position again.
  EXPECT_EQ(r.console.screen().cursorLine(), 5);
}

// "comspec" in small letters names the interpreter only where the host's
// names ignore case (Windows).
TEST(CommandRunner, WithoutComspecStartsCommandComInTheRoot) {
  RunnerOn r({"PATH=/bin", "comspec=/lower"});
  EXPECT_EQ(r.run(kCopy), ErrorCode::none);
  ASSERT_EQ(r.launcher.launches.size(), 1u);
  // With exact names the entry "comspec=/lower" is passed over and the host's default is used;
  // with case ignored it is the first match.
  EXPECT_EQ(r.launcher.launches[0].path,
            hostNameCase() == NameCase::exact ? std::string(hostDefaultComspec()) : "/lower");
}

TEST(CommandRunner, AStartThatFailsEndsTheRunAfterTakingTheTerminalBack) {
  const std::pair<LaunchOutcome, ErrorCode> cases[] = {
      {LaunchOutcome::outOfMemory, ErrorCode::outOfMemory},
      {LaunchOutcome::cannotStart, ErrorCode::illegalFunctionCall},
  };
  for (auto [outcome, code] : cases) {
    RunnerOn r;
    r.launcher.outcome = outcome;
    EXPECT_EQ(r.run(kCopy), code);
    // The log equals that of a successful start, so the terminal and the break keys come back even
    // though the run then ends.
    EXPECT_EQ(r.log.events(), kAroundTheStart);
  }
}

// With a null display the console logs no lend or take, yet the signals are still lent around the
// command.
TEST(CommandRunner, WithoutATerminalRunsTheCommandAndWritesNothing) {
  FakeStdStreams streams(Stream::redirected, Stream::redirected);
  RunnerLog log;
  FakeLauncher launcher(log);
  FakeSignals signals(log);
  Console console(nullptr, streams);
  CommandRunner runner(kEnvironment, launcher, console, signals);
  runner.runLine(kCopy);
  EXPECT_EQ(log.events(), (std::vector<std::string>{"signals lend", "run", "signals takeBack"}));
  EXPECT_EQ(streams.output, "");
}

TEST(Runs, EachRunNeedsOnlyTheArchiverItStarts) {
  using Names = std::vector<std::string_view>;
  // The archiver is named once, although a backup starts it for one directory after another.
  EXPECT_EQ(programsOf(backupSteps()), Names{"PKZIP.EXE"});
  EXPECT_EQ(programsOf(restoreSteps()), Names{"PKUNZIP.EXE"});
}

// A backup whose PKZIP.EXE the interpreter would not find would delete the
// old archives and make none: the run stops before its first command.
TEST(Runs, ARunWhoseArchiverCannotBeFoundIssuesNoCommand) {
  // Six directories and then the drive, which sits at index 6.
  const SlotValues values{"C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS",
                          "C:\\RG\\PROT", "C:\\RG\\MSGS", "A"};
  const std::vector<std::string> environment{"COMSPEC=C:\\CMD.EXE", "PATH=C:\\BIN"};
  struct Case {
    bool backup;
    std::set<std::string> files;
    ErrorCode end;
    std::size_t commands;
  };
  // A backup asks for PKZIP.EXE and then C:\BIN\PKZIP.EXE. With only PKUNZIP.EXE in C:\BIN both
  // fail and nothing is launched; with either path present all nine commands go out. A restore
  // needs PKUNZIP.EXE in the same way and issues fourteen.
  const Case cases[] = {
      {true, {}, ErrorCode::illegalFunctionCall, 0},
      {true, {"C:\\BIN\\PKUNZIP.EXE"}, ErrorCode::illegalFunctionCall, 0},
      {true, {"C:\\BIN\\PKZIP.EXE"}, ErrorCode::none, 9},
      {true, {"PKZIP.EXE"}, ErrorCode::none, 9},
      {false, {"C:\\BIN\\PKZIP.EXE"}, ErrorCode::illegalFunctionCall, 0},
      {false, {"PKUNZIP.EXE"}, ErrorCode::none, 14},
  };
  for (const Case& c : cases) {
    // Declared before the runner, which keeps a pointer to it.
    FakeProgramFiles files(c.files);
    RunnerOn r(environment, &files);
    const ErrorCode end = endCodeOf([&] {
      if (c.backup)
        runBackup(values, r.runner, r.console);
      else
        runRestore(values, r.runner, r.console);
    });
    EXPECT_EQ(end, c.end) << c.backup << ::testing::PrintToString(c.files);
    EXPECT_EQ(r.launcher.launches.size(), c.commands) << ::testing::PrintToString(c.files);
    // Only the run's own archiver is looked for.
    for (const std::string& asked : files.asked)
      EXPECT_TRUE(asked.ends_with(c.backup ? "\\PKZIP.EXE" : "\\PKUNZIP.EXE") ||
                  asked == (c.backup ? "PKZIP.EXE" : "PKUNZIP.EXE"))
          << asked;
  }
}

// Where the interpreter carries the archivers (doscmd), nothing is looked for.
TEST(Runs, WithoutProgramFilesEveryCommandIsIssued) {
  RunnerOn r;
  SlotValues values{};
  // Only the drive is set. The empty directories still produce their commands, because an empty
  // value is quoted as an argument and not refused.
  values[6] = "A";
  EXPECT_EQ(endCodeOf([&] { runBackup(values, r.runner, r.console); }), ErrorCode::none);
  EXPECT_EQ(r.launcher.launches.size(), 9u);
}

}  // namespace
}  // namespace archset
