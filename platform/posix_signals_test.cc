#include "platform/posix_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace archset {
namespace {

struct ChildEnd {
  std::string output;  // what the child wrote to its standard output
  int status = 0;      // as waitpid gives it
};

// Runs body in a forked child with standard output going to a pipe. A body
// that returns ends the child with exit code 99.
ChildEnd inChild(const std::function<void()>& body) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    body();
    ::_exit(99);
  }
  ::close(fds[1]);
  ChildEnd end;
  char buffer[512];
  for (;;) {
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    end.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  return end;
}

TEST(PosixSignals, ADivideFaultEndsWithItsReportAndExitCodeZero) {
  ChildEnd end = inChild([] {
    PosixSignals signals("TESTMOD");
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

TEST(PosixSignals, EndingSignalsEndTheProcessAsTheSignalDoes) {
  for (int sig : {SIGTERM, SIGHUP}) {
    ChildEnd end = inChild([sig] {
      PosixSignals signals("TESTMOD");
      signals.take();
      ::raise(sig);
    });
    ASSERT_TRUE(WIFSIGNALED(end.status)) << sig;
    EXPECT_EQ(WTERMSIG(end.status), sig);
  }
}

TEST(PosixSignals, TheBreakIsIgnoredOnlyWhileACommandRuns) {
  ChildEnd end = inChild([] {
    PosixSignals signals("TESTMOD");
    signals.take();
    signals.lend();
    ::raise(SIGINT);
    ::raise(SIGQUIT);
    signals.takeBack();
    ::write(STDOUT_FILENO, "survived", 8);
    ::raise(SIGINT);
  });
  EXPECT_EQ(end.output, "survived");
  ASSERT_TRUE(WIFSIGNALED(end.status));
  EXPECT_EQ(WTERMSIG(end.status), SIGINT);
}

TEST(PosixSignals, ASignalIgnoredAtStartStaysIgnored) {
  ChildEnd end = inChild([] {
    ::signal(SIGHUP, SIG_IGN);
    PosixSignals signals("TESTMOD");
    signals.take();
    if (signalIgnoredAtStart(SIGHUP) && !signalIgnoredAtStart(SIGTERM)) {
      ::write(STDOUT_FILENO, "noted", 5);
    }
    ::raise(SIGHUP);
    signals.takeBack();
    ::raise(SIGHUP);
    ::_exit(0);
  });
  EXPECT_EQ(end.output, "noted");
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

TEST(PosixSignals, RestoreStartPutsTheStartDispositionsBack) {
  ChildEnd end = inChild([] {
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGFPE, SIG_IGN);
    PosixSignals signals("TESTMOD");
    signals.take();
    signals.release();
    struct sigaction term {
    }, fpe{};
    ::sigaction(SIGTERM, nullptr, &term);
    ::sigaction(SIGFPE, nullptr, &fpe);
    if (term.sa_handler == SIG_IGN && fpe.sa_handler == SIG_IGN) ::write(STDOUT_FILENO, "ok", 2);
    ::_exit(0);
  });
  EXPECT_EQ(end.output, "ok");
}

}  // namespace
}  // namespace archset
