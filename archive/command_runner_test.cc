/*
 * Checks the order in which CommandRunner lends the signals and the terminal, starts the
 * interpreter and takes both back, and how a failed start ends the run. RunnerOn wires a runner to
 * fakes that write to one shared log, and the tests compare that log or the recorded launch with
 * what is expected.
 */
#include "archive/command_runner.h"

#include <gtest/gtest.h>

#include "archive/runner_fakes_for_test.h"
#include "console/fake_terminal_display.h"
#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"

namespace archset {
namespace {

const std::vector<std::string> kEnvironment{"PATH=/bin", "COMSPEC=/opt/doscmd", "HOME=/h"};

const std::string kCopy = "COPY RGARCH.CFG \"A:\"";

// A runner on a fake terminal whose cursor reply comes at every request.
struct RunnerOn {
  explicit RunnerOn(std::vector<std::string> environment = kEnvironment)
      : log(&terminal),
        launcher(log),
        signals(log),
        console(&terminal.display, streams),
        runner(std::move(environment), launcher, console, signals) {
    terminal.cursorReply = "\x1b[5;1R";
    // Clears what setting up the console may have recorded, so that the log shows the command's
    // own events alone.
    terminal.clearRecord();
  }

  // The code the command ended the run with; none when it returned.
  ErrorCode run(const std::string& line) {
    return endCodeOf([&] { runner.runLine(line); });
  }

  // Members are built in this order: log needs the terminal, launcher and signals need log, and
  // runner refers to launcher, console and signals, so it comes last.
  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  RunnerLog log;
  FakeLauncher launcher;
  FakeSignals signals;
  Console console;
  CommandRunner runner;
};

// The log picks up terminal calls only when the next event is added or the log is read; adding
// "run" thus first brings in "terminal lend", which keeps the true order.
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

TEST(CommandRunner, WithoutComspecStartsCommandComInTheRoot) {
  // Where names compare exactly the lower-case entry does not count, so the default path is used.
  RunnerOn r({"PATH=/bin", "comspec=/lower"});
  EXPECT_EQ(r.run(kCopy), ErrorCode::none);
  ASSERT_EQ(r.launcher.launches.size(), 1u);
  EXPECT_EQ(r.launcher.launches[0].path, "/COMMAND.COM");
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
    EXPECT_EQ(r.log.events(), kAroundTheStart);
  }
}

TEST(CommandRunner, WithoutATerminalRunsTheCommandAndWritesNothing) {
  FakeStdStreams streams(Stream::redirected, Stream::redirected);
  RunnerLog log;
  FakeLauncher launcher(log);
  FakeSignals signals(log);
  Console console(nullptr, streams);
  CommandRunner runner(kEnvironment, launcher, console, signals);
  runner.runLine(kCopy);
  // The signals are still lent and taken back although there is no terminal to hand over.
  EXPECT_EQ(log.events(), (std::vector<std::string>{"signals lend", "run", "signals takeBack"}));
  EXPECT_EQ(streams.output, "");
}

}  // namespace
}  // namespace archset
