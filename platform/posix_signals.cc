#include "platform/posix_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix_terminal.h"

namespace archset {
namespace {

// The signals whose dispositions the program changes.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGPIPE,
                                  SIGSEGV, SIGBUS, SIGABRT, SIGILL,  SIGTRAP};
constexpr int kBreakSignals[] = {SIGINT, SIGQUIT};

struct StartState {
  bool noted = false;
  struct sigaction actions[NSIG];
  bool ignored[NSIG];
};
StartState startState;

char moduleField[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

void writeRaw(const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

void hex4(char* out, unsigned value) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value >>= 4;
  }
}

extern "C" char __executable_start;  // the start of the program's image (GNU ld)

void onArithmeticFault(int, siginfo_t* info, void*) {
  int savedErrno = errno;
  restoreTerminalFromSignal();
  const char* message = "Division by zero";
  if (info && (info->si_code == FPE_INTOVF || info->si_code == FPE_FLTOVF)) message = "Overflow";
  // The location is the faulting instruction's offset in the program's
  // image, split into two groups: addr2line -e archset 0xSSSSOOOO.
  auto offset = reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr) -
                reinterpret_cast<unsigned long>(&__executable_start);
  char address[9];
  hex4(address, static_cast<unsigned>(offset >> 16) & 0xFFFF);
  address[4] = ':';
  hex4(address + 5, static_cast<unsigned>(offset) & 0xFFFF);
  writeRaw("\r\n", 2);
  writeRaw(message, std::strlen(message));
  writeRaw(" in module ", 11);
  writeRaw(moduleField, sizeof moduleField);
  writeRaw(" at address ", 12);
  writeRaw(address, sizeof address);
  writeRaw("\r\n", 2);
  errno = savedErrno;
  _exit(0);
}

void onEndingSignal(int sig) {
  int savedErrno = errno;
  restoreTerminalFromSignal();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  errno = savedErrno;
  raise(sig);
}

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void installProgramHandlers() {
  struct sigaction fault {};
  fault.sa_sigaction = onArithmeticFault;
  fault.sa_flags = SA_SIGINFO;
  sigfillset(&fault.sa_mask);
  sigaction(SIGFPE, &fault, nullptr);
  // A signal ignored at start (a job started in the background, nohup)
  // stays ignored.
  for (int sig : kEndingSignals) {
    if (!startState.ignored[sig]) install(sig, onEndingSignal);
  }
}

}  // namespace

PosixSignals::PosixSignals(std::string_view module) {
  for (std::size_t i = 0; i < sizeof moduleField; ++i) {
    moduleField[i] = i < module.size() ? module[i] : ' ';
  }
}

void PosixSignals::take() {
  for (int sig = 1; sig < NSIG; ++sig) {
    startState.ignored[sig] = sigaction(sig, nullptr, &startState.actions[sig]) == 0 &&
                              !(startState.actions[sig].sa_flags & SA_SIGINFO) &&
                              startState.actions[sig].sa_handler == SIG_IGN;
  }
  startState.noted = true;
  installProgramHandlers();
}

void PosixSignals::lend() {
  for (int sig : kBreakSignals)
    install(sig, SIG_IGN);
}

void PosixSignals::takeBack() {
  for (int sig : kBreakSignals) {
    if (!startState.ignored[sig]) install(sig, onEndingSignal);
  }
}

void PosixSignals::release() {
  if (!startState.noted) return;
  sigaction(SIGFPE, &startState.actions[SIGFPE], nullptr);
  for (int sig : kEndingSignals)
    sigaction(sig, &startState.actions[sig], nullptr);
}

bool signalIgnoredAtStart(int sig) {
  return startState.noted && sig > 0 && sig < NSIG && startState.ignored[sig];
}

}  // namespace archset
