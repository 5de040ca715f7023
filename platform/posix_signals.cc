#include "platform/posix_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/location_digits.h"

#include "platform/posix_file.h"
#include "platform/posix_process.h"
#include "platform/posix_terminal.h"
#include "platform/signals_held.h"

namespace archset {
namespace {

// The signals whose default action ends the process: each puts the terminal
// back and then ends the process as the signal does (the real-time signals,
// whose numbers are known only at run time, too). SIGINT and SIGQUIT cannot
// come from the keys while the terminal is in the program's mode.
constexpr int kEndingSignals[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV,  SIGBUS,  SIGABRT,
                                  SIGILL,    SIGTRAP, SIGUSR1, SIGUSR2, SIGALRM,  SIGXCPU, SIGPROF,
                                  SIGVTALRM, SIGSYS,  SIGIO,   SIGPWR,  SIGSTKFLT};
// Ignored, so that the write fails instead: a closed output (EPIPE) and a
// file grown past the size limit (EFBIG).
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
// Job control: the terminal goes back to the mode of the start while the
// program is stopped, and is taken again when it goes on.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kBreakSignals[] = {SIGINT, SIGQUIT};

// The dispositions of the start, noted as the program takes the signals.
// The three that every run takes (takeFaultAndWriteSignals) are kept here;
// the room for the others is taken by take(): a run that takes only those
// three (the help) writes no more than this.
struct StartState {
  bool noted = false;
  bool read[NSIG];  // startAction(sig) holds the disposition of the start
  bool ignored[NSIG];
  bool changed[NSIG];  // the program has set a disposition of its own
  struct sigaction everyRun[3];  // SIGFPE, SIGPIPE, SIGXFSZ
  struct sigaction* others = nullptr;  // NSIG of them, from take() on
};
StartState startState;

// Where the start's disposition of sig is noted; null for one of the others
// before take().
struct sigaction* startAction(int sig) {
  switch (sig) {
    case SIGFPE:
      return &startState.everyRun[0];
    case SIGPIPE:
      return &startState.everyRun[1];
    case SIGXFSZ:
      return &startState.everyRun[2];
    default:
      return startState.others ? &startState.others[sig] : nullptr;
  }
}

// The report of a divide fault and of an overflow up to the location, as
// the program writes its reports.
struct FaultReport {
  char lead[128];
  std::size_t size = 0;

  void set(std::string_view text) {
    size = std::min(text.size(), sizeof lead);
    text.copy(lead, size);
  }
};
FaultReport divisionReport, overflowReport;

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

extern "C" char __executable_start;  // the start of the program's image (GNU ld)

void onArithmeticFault(int, siginfo_t* info, void*) {
  int savedErrno = errno;
  // Ends what the program started, as the other ending signals do.
  endCommandsFromSignal(SIGTERM);
  removeReplacementFromSignal();
  releaseTerminalFromSignal();
  const FaultReport& report = info && (info->si_code == FPE_INTOVF || info->si_code == FPE_FLTOVF)
                                  ? overflowReport
                                  : divisionReport;
  // The location is the faulting instruction's offset in the program's
  // image, split into two groups: addr2line -e archset 0xSSSSOOOO.
  auto offset = reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr) -
                reinterpret_cast<unsigned long>(&__executable_start);
  char address[9];
  writeLocationDigits(address, static_cast<std::uint16_t>(offset >> 16),
                      static_cast<std::uint16_t>(offset));
  writeRaw(report.lead, report.size);
  writeRaw(address, sizeof address);
  writeRaw("\r\n", 2);
  errno = savedErrno;
  _exit(0);
}

// Sets sig to its default action and lets it through.
void defaultAndUnblock(int sig, struct sigaction* before, sigset_t* maskBefore) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, before);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, maskBefore);
}

void onEndingSignal(int sig) {
  int savedErrno = errno;
  // What the program started ends with it: the command first, so that the
  // terminal is put back after its last output.
  endCommandsFromSignal(sig);
  removeReplacementFromSignal();
  releaseTerminalFromSignal();
  defaultAndUnblock(sig, nullptr, nullptr);
  errno = savedErrno;
  raise(sig);
}

void onStopSignal(int sig) {
  int savedErrno = errno;
  suspendTerminalFromSignal();
  struct sigaction mine;
  sigset_t mask;
  defaultAndUnblock(sig, &mine, &mask);
  raise(sig);  // stopped here until SIGCONT (not at all in an orphaned process group)
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  sigaction(sig, &mine, nullptr);
  // Going on: the SIGCONT handler takes the terminal once this one returns;
  // without a SIGCONT the stop did not happen, and it is taken here.
  sigset_t pending;
  sigpending(&pending);
  if (sigismember(&pending, SIGCONT) != 1) resumeTerminalFromSignal();
  errno = savedErrno;
}

void onContinue(int) {
  int savedErrno = errno;
  resumeTerminalFromSignal();
  errno = savedErrno;
}

bool isIgnored(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  if (sigaction(sig, &action, nullptr) == 0) startState.changed[sig] = true;
}

// A signal ignored at start (a job started in the background, nohup) stays
// ignored.
void installUnlessIgnored(int sig, void (*handler)(int)) {
  if (!startState.ignored[sig]) install(sig, handler);
}

// At start: installs the program's action for sig and notes the one it
// replaces in the same call. An ignored one is put back if keepIgnored (the
// caller blocks every signal meanwhile, so none is taken by the wrong
// action: putting SIG_IGN back discards one that came).
void takeFromStart(int sig, const struct sigaction& action, bool keepIgnored) {
  struct sigaction* start = startAction(sig);
  if (!start || sigaction(sig, &action, start) != 0) return;
  startState.read[sig] = true;
  startState.ignored[sig] = isIgnored(*start);
  startState.changed[sig] = true;
  if (keepIgnored && startState.ignored[sig] && sigaction(sig, start, nullptr) == 0) {
    startState.changed[sig] = false;
  }
}

void takeFromStart(int sig, void (*handler)(int), bool keepIgnored) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  takeFromStart(sig, action, keepIgnored);
}

// What every run needs: the divide fault's report and the failed writes.
void takeFaultAndWriteSignals() {
  struct sigaction fault {};
  fault.sa_sigaction = onArithmeticFault;
  fault.sa_flags = SA_SIGINFO;
  sigfillset(&fault.sa_mask);
  takeFromStart(SIGFPE, fault, false);
  for (int sig : kIgnoredSignals)
    takeFromStart(sig, SIG_IGN, false);
}

void takeAtStart() {
  takeFaultAndWriteSignals();
  for (int sig : kEndingSignals)
    takeFromStart(sig, onEndingSignal, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    takeFromStart(sig, onEndingSignal, true);
  for (int sig : kStopSignals)
    takeFromStart(sig, onStopSignal, true);
  takeFromStart(SIGCONT, onContinue, false);
  // The rest keep the disposition of the start; it is noted all the same.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (startState.read[sig]) continue;
    struct sigaction* start = startAction(sig);
    startState.read[sig] = start && sigaction(sig, nullptr, start) == 0;
    startState.ignored[sig] = startState.read[sig] && isIgnored(*start);
  }
}

void forgetStart() {
  for (int sig = 1; sig < NSIG; ++sig) {
    startState.read[sig] = false;
    startState.ignored[sig] = false;
    startState.changed[sig] = false;
  }
}

}  // namespace

PosixSignals::PosixSignals(std::string_view divisionLead, std::string_view overflowLead) {
  divisionReport.set(divisionLead);
  overflowReport.set(overflowLead);
}

void PosixSignals::take() {
  if (!startState.others) startState.others = new struct sigaction[NSIG]{};
  forgetStart();
  SignalsHeld held;
  takeAtStart();
  startState.noted = true;
}

void PosixSignals::takeForOutputOnly() {
  // Nothing is put back here: no signal is taken by an action it should not
  // find, and no mask is needed.
  forgetStart();
  takeFaultAndWriteSignals();
  startState.noted = true;
}

void PosixSignals::lend() {
  for (int sig : kBreakSignals)
    install(sig, SIG_IGN);
}

void PosixSignals::takeBack() {
  for (int sig : kBreakSignals)
    installUnlessIgnored(sig, onEndingSignal);
}

void PosixSignals::release() {
  if (!startState.noted) return;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!startState.changed[sig]) continue;
    // A disposition the program set without noting the start's (lend()
    // after takeForOutputOnly()) goes back to the default.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    const struct sigaction* start = startAction(sig);
    sigaction(sig, start ? start : &fallback, nullptr);
    startState.changed[sig] = false;
  }
}

bool signalIgnoredAtStart(int sig) {
  return startState.noted && sig > 0 && sig < NSIG && startState.ignored[sig];
}

}  // namespace archset
