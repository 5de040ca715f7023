#pragma once

#include <memory>
#include <optional>

#include "console/key.h"
#include "console/key_decoder.h"

namespace archset {

class StdStreams;
class TerminalInput;

// Where keyboard entry takes its keys from. One object serves the whole
// run, so that keys typed ahead (and a sequence half read) carry over from
// one entry to the next.
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // The next key, waiting as long as it takes. nullopt when the input has
  // ended (a redirected standard input has no more bytes, the terminal is
  // gone).
  virtual std::optional<Key> readKey() = 0;

  // Whether a key can be read without waiting for the user.
  virtual bool keyWaiting() = 0;

  // Drops every key typed and not yet read.
  virtual void discardTypeAhead() = 0;
};

// Keys typed at the terminal, through the key decoder. After ESC (and
// within a sequence) the next byte is awaited for KeyDecoder::kEscTimeoutMs
// only; nothing in that time makes a lone ESC the Esc key.
class TerminalKeyboard final : public Keyboard {
 public:
  // input must outlive this object.
  explicit TerminalKeyboard(TerminalInput& input) : input_(input) {}

  std::optional<Key> readKey() override;
  bool keyWaiting() override;
  void discardTypeAhead() override;

 private:
  TerminalInput& input_;
  KeyDecoder decoder_;
};

// Keys from a redirected standard input: each byte is the key of its code.
// CR ends the line, LF is skipped, 8 deletes, 27 erases the line, 9 is Tab,
// the other control bytes act as their Ctrl keys (controlKey), bytes 32 to
// 255 are characters, and a zero byte is the character 254. No key is ever
// "waiting": each one is shown as soon as it is read.
class StreamKeyboard final : public Keyboard {
 public:
  // streams must outlive this object.
  explicit StreamKeyboard(StdStreams& streams) : streams_(streams) {}

  std::optional<Key> readKey() override;
  bool keyWaiting() override { return false; }
  void discardTypeAhead() override {}

  // The key of one byte of a redirected input; nullopt for a byte that is
  // skipped (LF).
  static std::optional<Key> keyOfByte(unsigned char byte);

 private:
  StdStreams& streams_;
};

// The keyboard of this run: the terminal's keys (terminalInput, null when
// there is no terminal) when standard input is the console, else standard
// input's bytes. Both must outlive it.
std::unique_ptr<Keyboard> openKeyboard(TerminalInput* terminalInput, StdStreams& streams);

}  // namespace archset
