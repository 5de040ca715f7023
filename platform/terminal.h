#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace archset {

struct TerminalSize {
  int width = 80;
  int height = 25;
};

// The terminal the screen is shown on and the keys are typed at. Output is
// bytes as the terminal takes them (UTF-8 and control sequences); input is
// the bytes the terminal sends. No interpretation happens here.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Writes every byte, in one write(2) call unless the device takes less.
  virtual void write(std::string_view bytes) = 0;

  // The next byte typed, waiting at most timeoutMs milliseconds (negative:
  // no limit). nullopt when nothing came in time.
  virtual std::optional<unsigned char> readByte(int timeoutMs) = 0;

  // Drops the bytes typed and not yet read (the system's queue).
  virtual void discardInput() = 0;

  // The program takes the terminal: its mode is no echo, no line editing,
  // no signals from keys, no flow control, no output processing. Taken
  // without discarding keys typed ahead; taken again after lend().
  virtual void take() = 0;

  // For a while (an external command): the mode the terminal had when the
  // program started, until the next take().
  virtual void lend() = 0;

  // For good (the end of the run): the mode the terminal had when the
  // program started.
  virtual void release() = 0;

  // Whether the program was stopped (job control) and has gone on since the
  // last call: the terminal is the program's again, but what it shows is
  // not known. A readByte waiting when it happens returns nullopt at once,
  // and again at every call until this has been asked.
  virtual bool continued() = 0;

  // What is written before the mode of the start is put back when the
  // program ends by a signal or by exit() without release(): the bytes that
  // undo the program's use of the screen (colours, region, cursor). Kept
  // up to a bound (kMaxResetSequence); longer ones are cut.
  virtual void setResetSequence(std::string_view bytes) = 0;
  static constexpr std::size_t kMaxResetSequence = 256;

  // The size at start; 80x25 when it could not be read.
  virtual TerminalSize size() const = 0;
};

}  // namespace archset
