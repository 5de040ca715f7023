#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/std_streams.h"
#include "platform/terminal.h"

namespace archset {

// The screen size from what the terminal reported (rows and columns, when it
// could be read): 80x25 when it could not, or when either is 0.
TerminalSize terminalSizeFrom(std::optional<TerminalSize> reported);

// A terminal device: output written to one descriptor, keys read from
// another (the same device, possibly the same descriptor). The settings of
// the start are read when it is made, before any change; the program mode is
// never set while the process is a background job of that terminal: take()
// then leaves it to the SIGCONT that brings the job to the foreground
// (resumeTerminalFromSignal). A normal exit() with the program mode in force
// puts the start back.
//
// One object at a time per process: releaseTerminalFromSignal() works on the
// one last made.
class PosixTerminal final : public Terminal {
 public:
  // ownedFd: a descriptor to close when this object goes, or -1.
  PosixTerminal(int outputFd, int inputFd, int ownedFd);
  ~PosixTerminal() override;

  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void write(std::string_view bytes) override;
  // nullopt also when the terminal is gone (hung up) or cannot be read: then
  // at once, whatever the timeout.
  std::optional<unsigned char> readByte(int timeoutMs) override;
  void discardInput() override;
  void take() override;
  void lend() override;
  void release() override;
  bool continued() override;
  void setResetSequence(std::string_view bytes) override;
  TerminalSize size() const override { return size_; }

 private:
  int outputFd_;
  int inputFd_;
  int ownedFd_;
  TerminalSize size_;
};

// The console's terminal: standard output when it is a terminal, else the
// controlling terminal (/dev/tty); keys from standard input when it is that
// same terminal, else from the terminal's own descriptor. Null when there is
// no terminal at all (no controlling terminal, as under cron or in CI).
std::unique_ptr<Terminal> openConsoleTerminal(const StdStreams& streams);

// For signal handlers (async-signal-safe): when the program mode is in force
// or the terminal is lent to a command, writes the reset sequence and puts the settings of
// the start back.
void releaseTerminalFromSignal();

// For the handlers of the stop signals (async-signal-safe): when the program
// mode is in force, the same as releaseTerminalFromSignal, noting that it is
// to be taken again when the program goes on.
void suspendTerminalFromSignal();

// For the SIGCONT handler (async-signal-safe): when the program went on
// after a stop and is in the terminal's foreground, takes the terminal again
// (the program mode from the settings it has now) and tells the waiting
// readByte, which returns at once and makes continued() true. Also when
// take() came while the job was in the background. A terminal lent to a
// command or released is left alone.
void resumeTerminalFromSignal();

}  // namespace archset
