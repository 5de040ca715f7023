#pragma once

// Test-only: a launcher and signal handling that record what the command
// runner asks of them, in one log together with the terminal's mode changes.

#include <set>
#include <string>
#include <vector>

#include "console/fake_terminal.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "platform/signals.h"

namespace archset {

struct Launch {
  std::string path;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

// The events of a run, in order: the signals' "signals lend" and "signals
// takeBack", "run", and the terminal's "terminal lend" and "terminal take".
class RunnerLog {
 public:
  explicit RunnerLog(FakeTerminal* terminal = nullptr) : terminal_(terminal) {}

  void add(const std::string& event) {
    takeTerminalCalls();
    events_.push_back(event);
  }
  const std::vector<std::string>& events() {
    takeTerminalCalls();
    return events_;
  }

 private:
  void takeTerminalCalls() {
    if (!terminal_) return;
    for (; terminalCallsSeen_ < terminal_->calls.size(); ++terminalCallsSeen_) {
      const std::string& call = terminal_->calls[terminalCallsSeen_];
      if (call == "take" || call == "lend" || call == "release")
        events_.push_back("terminal " + call);
    }
  }

  FakeTerminal* terminal_;
  std::size_t terminalCallsSeen_ = 0;
  std::vector<std::string> events_;
};

// Records every start and gives each the outcome set in `outcome`.
class FakeLauncher final : public ProcessLauncher {
 public:
  explicit FakeLauncher(RunnerLog& log) : log_(log) {}

  LaunchOutcome run(const std::string& path, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) override {
    log_.add("run");
    launches.push_back({path, arguments, environment});
    return outcome;
  }

  // The command lines handed over: the second argument of every start.
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    for (const Launch& launch : launches)
      all.push_back(launch.arguments.size() == 2 ? launch.arguments[1] : "<not /C line>");
    return all;
  }

  LaunchOutcome outcome = LaunchOutcome::ended;
  std::vector<Launch> launches;

 private:
  RunnerLog& log_;
};

class FakeSignals final : public Signals {
 public:
  explicit FakeSignals(RunnerLog& log) : log_(log) {}

  void take() override { log_.add("signals take"); }
  void lend() override { log_.add("signals lend"); }
  void takeBack() override { log_.add("signals takeBack"); }
  void release() override { log_.add("signals release"); }

 private:
  RunnerLog& log_;
};

// The files there are, by path exactly as asked for; records each question.
class FakeProgramFiles final : public ProgramFiles {
 public:
  explicit FakeProgramFiles(std::set<std::string> files = {}) : files(std::move(files)) {}

  bool isFile(const std::string& path) override {
    asked.push_back(path);
    return files.contains(path);
  }

  std::set<std::string> files;
  std::vector<std::string> asked;
};

}  // namespace archset
