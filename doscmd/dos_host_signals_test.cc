#include "doscmd/dos_host_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace archset {
namespace {

// In a child of its own, so that the handlers reach no other test: the
// exit status is the signal noted after SIGHUP and SIGTERM came, plus 100
// if SIGTERM, ignored at start, is still ignored.
int noteInAChild() {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGTERM, SIG_IGN);
    catchEndingSignals();
    ::raise(SIGTERM);
    int first = pendingSignal();
    ::raise(SIGHUP);
    struct sigaction term {};
    ::sigaction(SIGTERM, nullptr, &term);
    ::_exit((first == 0 ? pendingSignal() : -1) + (term.sa_handler == SIG_IGN ? 100 : 0));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DosHostSignals, ASignalIgnoredAtStartStaysIgnoredTheOthersAreNoted) {
  EXPECT_EQ(noteInAChild(), 100 + SIGHUP);
}

}  // namespace
}  // namespace archset
