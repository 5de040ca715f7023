#include "platform/posix_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/child_process_for_test.h"

namespace archset {
namespace {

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
