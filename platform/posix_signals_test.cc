#include "platform/posix_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "platform/child_process_for_test.h"
#include "platform/posix_process.h"

namespace archset {
namespace {

// For a child's body: writes text to fd; a short write ends the child with
// exit code 98, which no test expects.
void put(int fd, std::string_view text) {
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(98);
}

constexpr std::string_view kDivisionLead = "\r\nDivision by zero in module TESTMOD  at address ";
constexpr std::string_view kOverflowLead = "\r\nOverflow in module TESTMOD  at address ";

TEST(PosixSignals, ADivideFaultEndsWithItsReportAndExitCodeZero) {
  ChildEnd end = inChild([] {
    PosixSignals signals(kDivisionLead, kOverflowLead);
    signals.take();
    ::raise(SIGFPE);
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  EXPECT_TRUE(end.output.starts_with("\r\nDivision by zero in module TESTMOD  at address "))
      << end.output;
  EXPECT_TRUE(end.output.ends_with("\r\n")) << end.output;
  EXPECT_EQ(end.output.size(), std::string("\r\nDivision by zero in module TESTMOD  at address "
                                           "0000:0000\r\n")
                                   .size());
}

// A divide fault while a command runs: the command is ended with the
// program, not left running (its output, this pipe, ends with it).
TEST(PosixSignals, ADivideFaultEndsTheRunningCommandFirst) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  ChildEnd end = inChild([] {
    PosixSignals signals(kDivisionLead, kOverflowLead);
    signals.take();
    PosixProcessLauncher launcher(signalIgnoredAtStart);
    launcher.run("/bin/sh", {"-c", "kill -FPE $PPID; sleep 8"}, {});
    put(STDOUT_FILENO, "went on");
  });
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kCommandEndGraceMs));
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  EXPECT_TRUE(end.output.starts_with(kDivisionLead)) << end.output;
}

// Every signal whose default action ends the process is the program's own
// (so that it puts the terminal back) and still ends it as the signal does.
TEST(PosixSignals, EndingSignalsAreHandledAndEndTheProcessAsTheSignalDoes) {
  for (int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM, SIGSYS,
                  SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    ChildEnd end = inChild([sig] {
      PosixSignals signals(kDivisionLead, kOverflowLead);
      signals.take();
      struct sigaction now {};
      ::sigaction(sig, nullptr, &now);
      if (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN) put(STDOUT_FILENO, "mine");
      ::raise(sig);
    });
    EXPECT_EQ(end.output, "mine") << sig;
    ASSERT_TRUE(WIFSIGNALED(end.status)) << sig;
    EXPECT_EQ(WTERMSIG(end.status), sig);
  }
}

// A closed pipe and the file-size limit fail the write instead of ending the
// process; released, SIGPIPE ends it again.
TEST(PosixSignals, AClosedPipeAndTheFileSizeLimitFailTheWrite) {
  ChildEnd end = inChild([] {
    PosixSignals signals(kDivisionLead, kOverflowLead);
    signals.take();
    int fds[2];
    if (::pipe(fds) != 0) return;
    ::close(fds[0]);
    if (::write(fds[1], "x", 1) < 0 && errno == EPIPE) put(STDOUT_FILENO, "EPIPE ");
    char name[] = "/tmp/archset-fsize-XXXXXX";
    int fd = ::mkstemp(name);
    ::unlink(name);
    rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ssize_t first = ::write(fd, "abcdefgh", 8);
    if (first == 4 && ::write(fd, "efgh", 4) < 0 && errno == EFBIG) {
      put(STDOUT_FILENO, "EFBIG ");
    }
    signals.release();
    put(fds[1], "x");
  });
  EXPECT_EQ(end.output, "EPIPE EFBIG ");
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(WTERMSIG(end.status), SIGPIPE);
}

// Taken for output only: the writes fail and the divide fault reports as
// after take(), and every other signal keeps the disposition of the start.
TEST(PosixSignals, TakenForOutputOnlyTheOtherSignalsKeepTheirStart) {
  ChildEnd end = inChild([] {
    ::signal(SIGHUP, SIG_IGN);
    PosixSignals signals(kDivisionLead, kOverflowLead);
    signals.takeForOutputOnly();
    int fds[2];
    if (::pipe(fds) != 0) return;
    ::close(fds[0]);
    if (::write(fds[1], "x", 1) < 0 && errno == EPIPE) put(STDOUT_FILENO, "EPIPE ");
    struct sigaction now {};
    ::sigaction(SIGFPE, nullptr, &now);
    if (now.sa_flags & SA_SIGINFO) put(STDOUT_FILENO, "fault ");
    for (int sig : {SIGTERM, SIGTSTP, SIGCONT, SIGRTMIN}) {
      ::sigaction(sig, nullptr, &now);
      if (now.sa_handler != SIG_DFL) put(STDOUT_FILENO, "changed ");
    }
    ::raise(SIGHUP);
    signals.release();
    ::sigaction(SIGPIPE, nullptr, &now);
    if (now.sa_handler == SIG_DFL) put(STDOUT_FILENO, "released ");
    ::raise(SIGTERM);
  });
  EXPECT_EQ(end.output, "EPIPE fault released ");
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
}

// A stop signal stops the process (in a process group that is not orphaned,
// as a shell's job is); SIGCONT lets it go on where it was.
TEST(PosixSignals, AStopSignalStopsTheProcessUntilSigcont) {
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      ::close(fds[0]);
      PosixSignals signals(kDivisionLead, kOverflowLead);
      signals.take();
      ::raise(sig);
      put(fds[1], "went on");
      ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    EXPECT_TRUE(WIFSTOPPED(status)) << sig;
    ::kill(pid, SIGCONT);
    char buffer[16] = {};
    ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "went on") << sig;
    EXPECT_TRUE(WIFEXITED(status)) << sig;
  }
}

TEST(PosixSignals, TheBreakIsIgnoredOnlyWhileACommandRuns) {
  ChildEnd end = inChild([] {
    PosixSignals signals(kDivisionLead, kOverflowLead);
    signals.take();
    signals.lend();
    ::raise(SIGINT);
    ::raise(SIGQUIT);
    signals.takeBack();
    put(STDOUT_FILENO, "survived");
    ::raise(SIGINT);
  });
  EXPECT_EQ(end.output, "survived");
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(WTERMSIG(end.status), SIGINT);
}

// Whatever the program does with a signal (an ending one, a stop, a
// real-time one, one it leaves alone), an ignored one stays ignored and is
// noted so, for the commands it starts.
TEST(PosixSignals, ASignalIgnoredAtStartStaysIgnored) {
  for (int sig : {SIGHUP, SIGTSTP, SIGRTMIN + 1, SIGWINCH}) {
    ChildEnd end = inChild([sig] {
      ::signal(sig, SIG_IGN);
      PosixSignals signals(kDivisionLead, kOverflowLead);
      signals.take();
      if (signalIgnoredAtStart(sig) && !signalIgnoredAtStart(SIGTERM)) put(STDOUT_FILENO, "noted ");
      ::raise(sig);
      signals.takeBack();
      ::raise(sig);
      struct sigaction now {};
      ::sigaction(sig, nullptr, &now);
      if (now.sa_handler == SIG_IGN) put(STDOUT_FILENO, "ignored");
      ::_exit(0);
    });
    EXPECT_EQ(end.output, "noted ignored") << sig;
    ASSERT_TRUE(WIFEXITED(end.status)) << sig;
    EXPECT_EQ(WEXITSTATUS(end.status), 0) << sig;
  }
}

TEST(PosixSignals, ReleasePutsTheStartDispositionsBack) {
  ChildEnd end = inChild([] {
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGFPE, SIG_IGN);
    // Whatever the start had (a sanitizer's handlers too).
    struct sigaction start[NSIG] = {};
    for (int sig = 1; sig < NSIG; ++sig)
      ::sigaction(sig, nullptr, &start[sig]);
    PosixSignals signals(kDivisionLead, kOverflowLead);
    signals.take();
    signals.release();
    bool back = start[SIGTERM].sa_handler == SIG_IGN;
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction now {};
      if (::sigaction(sig, nullptr, &now) != 0) continue;
      if (now.sa_handler != start[sig].sa_handler) back = false;
    }
    if (back) put(STDOUT_FILENO, "ok");
    ::_exit(0);
  });
  EXPECT_EQ(end.output, "ok");
}

}  // namespace
}  // namespace archset
