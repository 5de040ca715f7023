#include "doscmd/dos_host_console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "doscmd/dos_host_signals.h"
#include "platform/retry.h"

namespace archset {
namespace {

// One byte of standard input; nullopt at its end, on an error, or when an
// ending signal interrupts the read.
std::optional<char> readByte() {
  for (;;) {
    char byte = 0;
    ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR && pendingSignal() == 0) continue;
    return std::nullopt;
  }
}

class PosixConsole final : public doscmd::ConsoleIo {
 public:
  void write(std::string_view bytes) override { writeAll(STDOUT_FILENO, bytes); }

  std::optional<std::string> readLine() override {
    std::string line;
    for (;;) {
      std::optional<char> byte = readByte();
      if (!byte) {
        if (pendingSignal() != 0 || line.empty()) return std::nullopt;
        return line;
      }
      if (*byte == '\n') return line;
      line.push_back(*byte);
    }
  }

  bool interactive() override {
    return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) &&
           ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
  }

  void waitForKey() override {
    termios start;
    if (::tcgetattr(STDIN_FILENO, &start) != 0) return;
    termios single = start;
    single.c_lflag &= ~(ICANON | ECHO);
    single.c_cc[VMIN] = 1;
    single.c_cc[VTIME] = 0;
    // The break keys stay signals, so that a break ends the wait.
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &single) != 0) return;
    readByte();
    retryOnInterrupt([&] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &start); });
  }
};

}  // namespace

doscmd::ConsoleIo& systemConsole() {
  static PosixConsole console;
  return console;
}

}  // namespace archset
