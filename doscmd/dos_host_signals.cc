/*
 * Keeps the first ending signal in one atomic that the handler sets and ordinary code polls, so
 * the handler itself does no other work. To end the process, the default action is put back and
 * the signal raised again, except for SIGQUIT.
 */
#include "doscmd/dos_host_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace archset {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

std::atomic<int> pending{0};

// The handler can interrupt a load of this atomic, so neither may take a lock.
static_assert(std::atomic<int>::is_always_lock_free);

void noteSignal(int signal) {
  int none = 0;
  // Stores only over 0: after SIGINT and then SIGTERM, pending still holds SIGINT.
  pending.compare_exchange_strong(none, signal);
}

}  // namespace

void catchEndingSignals() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  ::sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals)
    ::sigaddset(&action.sa_mask, signal);
  action.sa_flags = 0;  // no SA_RESTART
  for (int signal : kEndingSignals) {
    // One ignored at start (nohup, a caller that ignores it) stays ignored.
    struct sigaction was {};
    if (::sigaction(signal, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

int pendingSignal() {
  return pending.load();
}

void endBySignal(int signal) {
  // SIGQUIT's default would leave a core file in the current folder.
  if (signal == SIGQUIT) std::_Exit(128 + signal);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Reached only if the raised signal did not end the process; SIGTERM then gives 128 + 15 = 143.
  std::_Exit(128 + signal);
}

}  // namespace archset
