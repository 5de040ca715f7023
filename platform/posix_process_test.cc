#include "platform/posix_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/child_process_for_test.h"
#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

bool noneIgnored(int) {
  return false;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& text,
               std::filesystem::perms perms) {
  std::ofstream(path, std::ios::binary) << text;
  std::filesystem::permissions(path, perms);
}

// In a test child: runs path with arguments and environment, its standard
// output going to the file "out"; gives what it wrote, or the outcome when
// it was not started.
std::string outputOf(PosixProcessLauncher& launcher, const std::string& path,
                     const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {}) {
  int out = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) return "<no out>";
  ::close(out);
  LaunchOutcome outcome = launcher.run(path, arguments, environment);
  if (outcome != LaunchOutcome::ended) return "<not started>";
  return readFile("out");
}

TEST(PosixProcessLauncher, StartsTheFileWithExactlyItsArgumentsAndEnvironment) {
  ScopedTempDir dir;
  std::string result = runInChild([] {
    PosixProcessLauncher launcher(noneIgnored);
    return outputOf(launcher, "/bin/cat", {"/proc/self/cmdline"}) + "|" +
           outputOf(launcher, "/usr/bin/env", {}, {"COMSPEC=/x", "B=two words"}) + "|" +
           outputOf(launcher, "/bin/pwd", {});
  });
  using namespace std::string_literals;
  EXPECT_EQ(result, "/bin/cat\0/proc/self/cmdline\0|COMSPEC=/x\nB=two words\n|"s +
                        dir.path().string() + "\n");
}

// What a command leaves running is taken on by the program when the
// command's interpreter ends, so that the end of the program finds it.
TEST(PosixProcessLauncher, WhatACommandLeavesRunningBecomesTheProgramsChild) {
  ScopedTempDir dir;
  std::string result = runInChild([] {
    PosixProcessLauncher launcher(noneIgnored);
    if (launcher.run("/bin/sh", {"-c", "sleep 8 & echo $! > left"}, {}) != LaunchOutcome::ended)
      return std::string("<not started>");
    const pid_t left = std::stoi(readFile("left"));
    // The parent is the fourth field of its stat, after the name in brackets.
    const std::string line = readFile("/proc/" + std::to_string(left) + "/stat");
    std::istringstream stat(line.substr(line.rfind(')') + 1));
    std::string state;
    pid_t parent = 0;
    stat >> state >> parent;
    ::kill(left, SIGKILL);
    ::waitpid(left, nullptr, 0);
    return std::string(parent == ::getpid() ? "ours" : "parent " + std::to_string(parent));
  });
  EXPECT_EQ(result, "ours");
}

volatile sig_atomic_t signalsNoted = 0;
void noteSignal(int) {
  signalsNoted = signalsNoted + 1;
}

// A shell script line that waits, a bounded number of times, until its
// parent sits in waitpid(2) (seen in /proc/PPID/syscall), then sends it
// signal; a parent that never gets there ends the script with status 9.
std::string signalParentInItsWait(const char* signal) {
  return "n=0; until read -r call rest < /proc/$PPID/syscall && [ \"$call\" = " +
         std::to_string(SYS_wait4) +
         " ]; do n=$((n+1)); [ $n -lt 200000 ] || exit 9; done; kill -" + signal + " $PPID";
}

TEST(PosixProcessLauncher, WaitsUntilTheProgramHasEndedThroughSignals) {
  ScopedTempDir dir;
  std::string result = runInChild([] {
    // A handler without SA_RESTART: the wait is interrupted half way.
    struct sigaction action {};
    action.sa_handler = noteSignal;
    ::sigaction(SIGALRM, &action, nullptr);
    PosixProcessLauncher launcher(noneIgnored);
    LaunchOutcome outcome = launcher.run(
        "/bin/sh", {"-c", signalParentInItsWait("ALRM") + "; echo done > marker; exit 3"}, {});
    return std::string(outcome == LaunchOutcome::ended ? "ended " : "other ") +
           std::to_string(signalsNoted) + " " + readFile("marker");
  });
  EXPECT_EQ(result, "ended 1 done\n");
}

TEST(PosixProcessLauncher, TellsAFileThatCannotBeStarted) {
  ScopedTempDir dir;
  using std::filesystem::perms;
  // No execute bit at all: not executable even for root.
  writeFile("plain", "#!/bin/sh\nexit 0\n", perms::owner_read | perms::owner_write);
  writeFile("noformat", "exit 0\n", perms::owner_all);  // no #! line: no shell is tried
  std::filesystem::create_directory("folder");
  PosixProcessLauncher launcher(noneIgnored);
  for (const char* path : {"missing", "/COMMAND.COM", "plain", "noformat", "folder", ""}) {
    EXPECT_EQ(launcher.run(path, {"/C", "DIR"}, {}), LaunchOutcome::cannotStart) << path;
  }
  writeFile("script", "#!/bin/sh\nexit 0\n", perms::owner_all);
  EXPECT_EQ(launcher.run((dir.path() / "script").string(), {}, {}), LaunchOutcome::ended);
}

TEST(PosixProcessLauncher, NoProcessLeftToStartIsLackOfMemory) {
  ScopedTempDir dir;
  std::string result = runInChild([] {
    if (isRoot() && !becomeNobody()) return std::string("<setuid refused>");
    rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) return std::string("<setrlimit refused>");
    PosixProcessLauncher launcher(noneIgnored);
    return std::string(launcher.run("/bin/true", {}, {}) == LaunchOutcome::outOfMemory ? "oom"
                                                                                       : "other");
  });
  EXPECT_EQ(result, "oom");
}

// The signal masks of a status line of /proc/<pid>/status ("SigIgn:\t...").
unsigned long long statusMask(const std::string& status, const std::string& name) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(name + ":")) return std::stoull(line.substr(name.size() + 1), nullptr, 16);
  }
  return ~0ull;
}

unsigned long long bit(int signal) {
  return 1ull << (signal - 1);
}

// The signals that the C library keeps for itself (between the classic ones
// and SIGRTMIN): posix_spawn leaves them ignored in the child, and the new
// program's C library sets them up again.
unsigned long long withoutLibcSignals(unsigned long long mask) {
  for (int signal = 32; signal < SIGRTMIN; ++signal)
    mask &= ~bit(signal);
  return mask;
}

TEST(PosixProcessLauncher, ChildStartsWithTheSignalStateOfTheStartAndTheBreakKeysLive) {
  ScopedTempDir dir;
  std::string status = runInChild([] {
    // The start: SIGTERM and SIGINT ignored, SIGUSR2 blocked.
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGINT, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    PosixProcessLauncher launcher(
        +[](int signal) { return signal == SIGTERM || signal == SIGINT; });
    // The program since: more ignored, a handler, one more blocked.
    ::signal(SIGQUIT, SIG_IGN);
    ::signal(SIGUSR1, SIG_IGN);
    ::signal(SIGHUP, noteSignal);
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGALRM);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    return outputOf(launcher, "/bin/cat", {"/proc/self/status"});
  });
  EXPECT_EQ(withoutLibcSignals(statusMask(status, "SigIgn")), bit(SIGTERM)) << status;
  EXPECT_EQ(statusMask(status, "SigBlk"), bit(SIGUSR2)) << status;
}

SpawnRequest shRequest(const std::string& script) {
  SpawnRequest request;
  request.path = "/bin/sh";
  request.argv = {"sh", "-c", script};
  request.environment = {"PATH=/usr/bin:/bin"};
  sigfillset(&request.toDefault);
  sigemptyset(&request.mask);
  return request;
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

TEST(SpawnChild, FeedsItsInputAndReadsBothOutputsThroughOnePipe) {
  SpawnRequest request = shRequest("tr a-z A-Z; echo err >&2; exit 7");
  request.input = SpawnRequest::Stream::pipe;
  request.output = SpawnRequest::Stream::pipe;
  StartedChild child;
  ASSERT_EQ(spawnChild(request, child), 0);
  ASSERT_EQ(::write(child.input, "names\n", 6), 6);
  ::close(child.input);
  EXPECT_EQ(readAll(child.output), "NAMES\nerr\n");
  ChildExit end = waitForChild(child.pid);
  EXPECT_FALSE(end.bySignal);
  EXPECT_EQ(end.code, 7);
}

TEST(SpawnChild, InNothingAndANewSessionTheChildHasNoInputAndNoTerminal) {
  // /dev/tty cannot be opened without a controlling terminal.
  SpawnRequest request = shRequest(
      "read line && echo read; [ \"$(cut -d' ' -f6 /proc/$$/stat)\" -eq $$ ] && echo leader; "
      "(: < /dev/tty) 2>/dev/null || echo no-tty");
  request.input = SpawnRequest::Stream::nothing;
  request.output = SpawnRequest::Stream::pipe;
  request.newSession = true;
  StartedChild child;
  ASSERT_EQ(spawnChild(request, child), 0);
  EXPECT_EQ(child.input, -1);
  EXPECT_EQ(readAll(child.output), "leader\nno-tty\n");
  EXPECT_EQ(waitForChild(child.pid).code, 0);
}

TEST(SpawnChild, TellsTheSignalThatEndedTheChild) {
  SpawnRequest request = shRequest("kill -TERM $$");
  StartedChild child;
  ASSERT_EQ(spawnChild(request, child), 0);
  ChildExit end = waitForChild(child.pid);
  EXPECT_TRUE(end.bySignal);
  EXPECT_EQ(end.code, SIGTERM);
}

void endTheCommandWithoutAListOfChildren(int) {
  endCommandsFromSignal(SIGTERM, "no-such-folder/children");
}

// A command told to end that does not (its interpreter ignores SIGTERM, and
// so does the process it has left running), on a system whose list of
// children cannot be read: the interpreter is killed all the same, and the
// end does not wait for ever for what is left.
TEST(EndCommandsFromSignal, WithoutAListOfChildrenTheInterpreterIsKilledAndTheEndComes) {
  ScopedTempDir dir;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    struct sigaction action {};
    action.sa_handler = endTheCommandWithoutAListOfChildren;
    ::sigaction(SIGALRM, &action, nullptr);
    PosixProcessLauncher launcher(noneIgnored);
    launcher.run("/bin/sh",
                 {"-c", "trap '' TERM; echo $$ > interpreter; sleep 8 & echo $! > left; " +
                            signalParentInItsWait("ALRM") + "; wait"},
                 {});
    const pid_t interpreter = std::stoi(readFile("interpreter"));
    const pid_t left = std::stoi(readFile("left"));
    const char* seen = ::kill(interpreter, 0) != 0 ? "interpreter gone" : "interpreter there";
    ::kill(left, SIGKILL);
    (void)!::write(fds[1], seen, std::string_view(seen).size());
    ::_exit(0);
  }
  ::close(fds[1]);
  // The grace and the wait after the kill, and time to spare.
  pollfd ready{fds[0], POLLIN, 0};
  const bool ended = ::poll(&ready, 1, kCommandEndGraceMs + 6000) == 1;
  if (!ended) ::kill(pid, SIGKILL);
  char buffer[64] = {};
  ssize_t got = ended ? ::read(fds[0], buffer, sizeof buffer) : 0;
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(ended);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "interpreter gone");
}

}  // namespace
}  // namespace archset
