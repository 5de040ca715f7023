#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/child_process_for_test.h"

namespace archset {
namespace {

TEST(TerminalSizeFrom, FallsBackTo80x25WhenUnknownOrEmpty) {
  struct Row {
    std::optional<TerminalSize> reported;
    int width;
    int height;
  };
  for (const Row& row : {
           Row{std::nullopt, 80, 25},
           Row{TerminalSize{0, 0}, 80, 25},
           Row{TerminalSize{132, 0}, 80, 25},
           Row{TerminalSize{0, 50}, 80, 25},
           Row{TerminalSize{132, 43}, 132, 43},
       }) {
    TerminalSize size = terminalSizeFrom(row.reported);
    EXPECT_EQ(size.width, row.width);
    EXPECT_EQ(size.height, row.height);
  }
}

// A pseudo-terminal: the test plays the terminal at the master side, the
// PosixTerminal works on the slave side, as it would on a real one.
class OnPseudoTerminal : public testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      GTEST_SKIP() << "no pseudo-terminals here";
    }
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(::tcgetattr(slave_, &start_), 0);
  }
  void TearDown() override {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  termios current() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
  }
  // What the program wrote, as far as it has arrived.
  std::string written() {
    std::string bytes;
    char buffer[256];
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, 100) == 1) {
      ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1;
  int slave_ = -1;
  termios start_{};
};

TEST_F(OnPseudoTerminal, ReadsTheSizeAtStart) {
  PosixTerminal terminal(slave_, slave_, -1);
  EXPECT_EQ(terminal.size().width, 100);
  EXPECT_EQ(terminal.size().height, 30);
}

TEST_F(OnPseudoTerminal, ProgramModeAndBackKeepingTypedAhead) {
  PosixTerminal terminal(slave_, slave_, -1);
  type("ab");
  terminal.take();
  termios mode = current();
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  // Typed before the switch, not lost to it.
  EXPECT_EQ(terminal.readByte(1000), 'a');
  EXPECT_EQ(terminal.readByte(1000), 'b');
  // Lent for a command and released at the end: the mode of the start both times.
  for (void (PosixTerminal::*lendOrRelease)() : {&PosixTerminal::lend, &PosixTerminal::release}) {
    terminal.take();
    (terminal.*lendOrRelease)();
    termios back = current();
    EXPECT_EQ(back.c_lflag, start_.c_lflag);
    EXPECT_EQ(back.c_iflag, start_.c_iflag);
    EXPECT_EQ(back.c_oflag, start_.c_oflag);
  }
}

TEST_F(OnPseudoTerminal, ReadWaitsAtMostTheTimeout) {
  PosixTerminal terminal(slave_, slave_, -1);
  terminal.take();
  EXPECT_EQ(terminal.readByte(0), std::nullopt);
  EXPECT_EQ(terminal.readByte(20), std::nullopt);
  type("\x03");  // Ctrl-C arrives as a byte, not as a signal
  EXPECT_EQ(terminal.readByte(-1), 0x03);
}

TEST_F(OnPseudoTerminal, DiscardDropsTypedBytes) {
  PosixTerminal terminal(slave_, slave_, -1);
  terminal.take();
  type("xyz");
  ASSERT_TRUE(terminal.readByte(1000).has_value());  // the bytes have arrived
  terminal.discardInput();
  EXPECT_EQ(terminal.readByte(50), std::nullopt);
}

TEST_F(OnPseudoTerminal, WritesBytesUnchanged) {
  PosixTerminal terminal(slave_, slave_, -1);
  terminal.take();
  terminal.write("a\nb\x1b[1;1H\xE2\x98\xBA");
  EXPECT_EQ(written(), "a\nb\x1b[1;1H\xE2\x98\xBA");  // no CR added to the LF
}

TEST_F(OnPseudoTerminal, SignalReleaseResetsOnlyInProgramMode) {
  PosixTerminal terminal(slave_, slave_, -1);
  terminal.setResetSequence("\x1b[m\x1b[r\x1b[?25h");
  releaseTerminalFromSignal();
  EXPECT_EQ(written(), "");
  terminal.take();
  releaseTerminalFromSignal();
  EXPECT_EQ(written(), "\x1b[m\x1b[r\x1b[?25h");
  EXPECT_EQ(current().c_lflag, start_.c_lflag);
}

TEST_F(OnPseudoTerminal, GoingAwayPutsTheStartBack) {
  {
    PosixTerminal terminal(slave_, slave_, -1);
    terminal.take();
  }
  EXPECT_EQ(current().c_lflag, start_.c_lflag);
}

// As a shell's job control does it: the pseudo-terminal is the controlling
// terminal of a session of its own, and the program a job of it that takes
// the terminal while in the background, then is brought to the foreground
// (SIGCONT). Taken, the terminal is the program's then; lent or released
// meanwhile, it is not.
TEST_F(OnPseudoTerminal, TakenInTheBackgroundTheModeComesWithTheForeground) {
  const std::string slaveName = ::ptsname(master_);
  std::string result = runInChild([&] {
    if (::setsid() < 0) return std::string("<no session>");
    int tty = ::open(slaveName.c_str(), O_RDWR | O_CLOEXEC);  // the controlling terminal now
    if (tty < 0) return std::string("<no terminal>");
    return runInChild([tty] {
      ::setpgid(0, 0);  // a job of its own, not the foreground one
      sigset_t ttou;
      sigemptyset(&ttou);
      sigaddset(&ttou, SIGTTOU);
      ::sigprocmask(SIG_BLOCK, &ttou, nullptr);  // for the moves between the two
      auto mode = [tty] {
        termios now{};
        ::tcgetattr(tty, &now);
        return std::string(now.c_lflag & ICANON ? "cooked" : "program");
      };
      std::string seen;
      for (void (PosixTerminal::*between)() : {static_cast<void (PosixTerminal::*)()>(nullptr),
                                               &PosixTerminal::lend, &PosixTerminal::release}) {
        PosixTerminal terminal(tty, tty, -1);
        ::tcsetpgrp(tty, ::getsid(0));  // the session leader's group in the foreground
        terminal.take();
        seen += mode() + " ";
        if (between) (terminal.*between)();
        ::tcsetpgrp(tty, ::getpgrp());
        resumeTerminalFromSignal();
        seen += mode() + (terminal.continued() ? " continued|" : "|");
        terminal.release();
      }
      return seen;
    });
  });
  EXPECT_EQ(result, "cooked program continued|cooked cooked|cooked cooked|");
}

}  // namespace
}  // namespace archset
