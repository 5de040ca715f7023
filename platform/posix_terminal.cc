#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/raw_mode.h"
#include "platform/retry.h"

namespace archset {

namespace {

// What the exit and signal paths need, kept where a handler can reach it
// without allocating or locking.
struct SavedTerminal {
  int outputFd = -1;
  // The terminal's own bytes that undo the program's use of the screen.
  char reset[Terminal::kMaxResetSequence] = {};
  volatile sig_atomic_t resetSize = 0;
  int modeFd = -1;
  termios start{};
  volatile sig_atomic_t startKnown = 0;
  volatile sig_atomic_t programMode = 0;
  // Lent to a command: in the mode of the start, but the command may change
  // it; an end meanwhile puts the start back all the same.
  volatile sig_atomic_t lent = 0;
  // Stopped with the program mode put back; it is taken again on SIGCONT.
  volatile sig_atomic_t suspended = 0;
  // A byte is written here when the program has gone on after a stop, so
  // that a wait for a key wakes up and the screen is drawn again.
  int continuedWriteFd = -1;
  int continuedReadFd = -1;
  volatile sig_atomic_t continuedSinceAsked = 0;  // for continued()
};

SavedTerminal saved;

// While alive, SIGCONT and the stop signals wait: a change of the mode and
// the note of it happen together, as the handlers of those signals see them.
// SIGTTOU among them also lets a background job set the mode. Async-signal-safe.
class JobSignalsHeld {
 public:
  JobSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU})
      sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~JobSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  JobSignalsHeld(const JobSignalsHeld&) = delete;
  JobSignalsHeld& operator=(const JobSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Puts the settings of the start back, even from a job that has been moved
// to the background since the program mode was set. Async-signal-safe.
void putStartBack() {
  if (!saved.startKnown || !(saved.programMode || saved.lent)) return;
  JobSignalsHeld held;
  retryOnInterrupt([] { return ::tcsetattr(saved.modeFd, TCSANOW, &saved.start); });
  saved.programMode = 0;
}

void resetAndPutStartBack() {
  if (!saved.startKnown || !(saved.programMode || saved.lent)) return;
  // Best effort: nothing is left to do when the terminal does not take it.
  if (saved.resetSize > 0) (void)!::write(saved.outputFd, saved.reset, saved.resetSize);
  putStartBack();
  saved.lent = 0;
}

// Whether this process may change the terminal's settings: not while it is
// a background job of it (that would stop it with SIGTTOU). A descriptor
// that is not the controlling terminal has no foreground job to ask about.
// Async-signal-safe.
bool inForeground(int fd) {
  pid_t foreground = ::tcgetpgrp(fd);
  return foreground == -1 || foreground == ::getpgrp();
}

// Sets the program mode from the start's settings; false when the terminal
// took none of it. Async-signal-safe.
bool setProgramMode() {
  termios mode = programModeFrom(saved.start);
  // Marked first: a signal between the two must put the start back.
  saved.programMode = 1;
  if (retryOnInterrupt([&] { return ::tcsetattr(saved.modeFd, TCSANOW, &mode); }) != 0) {
    saved.programMode = 0;
  }
  return saved.programMode != 0;
}

void releaseAtExit() {
  resetAndPutStartBack();
}

bool sameTerminal(int a, int b) {
  struct stat sa;
  struct stat sb;
  if (::isatty(a) != 1 || ::isatty(b) != 1) return false;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

int openControllingTerminal() {
  return retryOnInterrupt([] { return ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY); });
}

}  // namespace

TerminalSize terminalSizeFrom(std::optional<TerminalSize> reported) {
  if (!reported || reported->width <= 0 || reported->height <= 0) return TerminalSize{};
  return *reported;
}

PosixTerminal::PosixTerminal(int outputFd, int inputFd, int ownedFd)
    : outputFd_(outputFd), inputFd_(inputFd), ownedFd_(ownedFd) {
  winsize ws{};
  std::optional<TerminalSize> reported;
  if (::ioctl(outputFd_, TIOCGWINSZ, &ws) == 0) reported = TerminalSize{ws.ws_col, ws.ws_row};
  size_ = terminalSizeFrom(reported);

  saved.startKnown = 0;
  saved.programMode = 0;
  saved.lent = 0;
  saved.outputFd = outputFd_;
  saved.modeFd = inputFd_;
  if (::tcgetattr(inputFd_, &saved.start) == 0) saved.startKnown = 1;

  saved.suspended = 0;
  saved.continuedSinceAsked = 0;
  int continuedPipe[2];
  if (::pipe2(continuedPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    saved.continuedReadFd = continuedPipe[0];
    saved.continuedWriteFd = continuedPipe[1];
  }

  static bool exitHookSet = false;
  if (!exitHookSet) {
    std::atexit(releaseAtExit);
    exitHookSet = true;
  }
}

PosixTerminal::~PosixTerminal() {
  resetAndPutStartBack();
  saved.startKnown = 0;
  saved.suspended = 0;
  for (int* fd : {&saved.continuedWriteFd, &saved.continuedReadFd}) {
    if (*fd >= 0) ::close(std::exchange(*fd, -1));
  }
  if (ownedFd_ >= 0) ::close(ownedFd_);
}

void PosixTerminal::write(std::string_view bytes) {
  // A terminal that takes no more output (hung up) leaves nothing to do.
  (void)writeAll(outputFd_, bytes);
}

std::optional<unsigned char> PosixTerminal::readByte(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  pollfd wanted[2] = {{inputFd_, POLLIN, 0}, {saved.continuedReadFd, POLLIN, 0}};
  const nfds_t count = saved.continuedReadFd >= 0 ? 2 : 1;
  int ready = retryOnInterrupt([&] {
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    return ::poll(wanted, count, wait);
  });
  if (ready <= 0) return std::nullopt;
  if (count == 2 && (wanted[1].revents & POLLIN)) return std::nullopt;  // see continued()
  if (!(wanted[0].revents & POLLIN)) return std::nullopt;
  unsigned char byte;
  ssize_t got = retryOnInterrupt([&] { return ::read(inputFd_, &byte, 1); });
  if (got == 1) return byte;
  return std::nullopt;
}

void PosixTerminal::discardInput() {
  ::tcflush(inputFd_, TCIFLUSH);
}

void PosixTerminal::take() {
  if (!saved.startKnown) return;
  JobSignalsHeld held;
  if (!inForeground(inputFd_)) {
    // A background job: taken on the SIGCONT that brings it to the foreground.
    saved.suspended = 1;
    return;
  }
  saved.suspended = 0;
  // The program mode first: an end in between puts the start back.
  setProgramMode();
  saved.lent = 0;
}

void PosixTerminal::setResetSequence(std::string_view bytes) {
  const std::size_t size = std::min(bytes.size(), sizeof saved.reset);
  // Emptied first: a handler never sees half of the new bytes.
  saved.resetSize = 0;
  bytes.copy(saved.reset, size);
  saved.resetSize = static_cast<sig_atomic_t>(size);
}

bool PosixTerminal::continued() {
  if (!saved.continuedSinceAsked) return false;
  saved.continuedSinceAsked = 0;
  char drained[16];
  while (::read(saved.continuedReadFd, drained, sizeof drained) > 0) {
  }
  return true;
}

void PosixTerminal::lend() {
  JobSignalsHeld held;
  putStartBack();
  saved.suspended = 0;
  if (saved.startKnown) saved.lent = 1;
}

void PosixTerminal::release() {
  JobSignalsHeld held;
  putStartBack();
  saved.suspended = 0;
  saved.lent = 0;
}

std::unique_ptr<Terminal> openConsoleTerminal(const StdStreams& streams) {
  if (streams.outputIsConsole()) {
    if (sameTerminal(STDIN_FILENO, STDOUT_FILENO)) {
      return std::make_unique<PosixTerminal>(STDOUT_FILENO, STDIN_FILENO, -1);
    }
    int tty = openControllingTerminal();
    if (tty >= 0 && sameTerminal(tty, STDOUT_FILENO)) {
      return std::make_unique<PosixTerminal>(STDOUT_FILENO, tty, tty);
    }
    if (tty >= 0) ::close(tty);
    // Not the controlling terminal: its keys come through its own descriptor.
    return std::make_unique<PosixTerminal>(STDOUT_FILENO, STDOUT_FILENO, -1);
  }
  int tty = openControllingTerminal();
  if (tty < 0) return nullptr;
  int input = sameTerminal(STDIN_FILENO, tty) ? STDIN_FILENO : tty;
  return std::make_unique<PosixTerminal>(tty, input, tty);
}

void releaseTerminalFromSignal() {
  resetAndPutStartBack();
}

void suspendTerminalFromSignal() {
  if (!saved.startKnown || !saved.programMode) return;
  resetAndPutStartBack();
  saved.suspended = 1;
}

void resumeTerminalFromSignal() {
  if (!saved.startKnown || !inForeground(saved.modeFd)) return;
  if (saved.suspended) {
    // What the terminal is set to now (a shell may have put its own mode
    // back meanwhile) is what the program leaves it in at the end.
    termios now;
    if (::tcgetattr(saved.modeFd, &now) == 0) saved.start = now;
    saved.suspended = 0;
  } else if (!saved.programMode) {
    return;  // lent to a command, or released: not the program's to take
  }
  // Also after a SIGSTOP, which left the mode alone: whatever happened
  // meanwhile, the program's mode and a screen drawn again.
  if (setProgramMode()) {
    saved.continuedSinceAsked = 1;
    if (saved.continuedWriteFd >= 0) (void)!::write(saved.continuedWriteFd, "c", 1);
  }
}

}  // namespace archset
