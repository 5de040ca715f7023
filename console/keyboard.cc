/*
 * Keys come from one of two sources, chosen when the keyboard is opened. Terminal bytes pass
 * through a decoder that can hold a half-read sequence, so reading, waiting and discarding all
 * turn to it before the input. Redirected bytes need no such state: each gives at most one key.
 */
#include "console/keyboard.h"

#include "console/terminal_input.h"
#include "platform/std_streams.h"

namespace archset {

namespace {

constexpr unsigned char kNullByte = 0;
constexpr unsigned char kNullCharacter = 254;

}  // namespace

std::optional<Key> TerminalKeyboard::readKey() {
  // One byte can yield several keys, so those left from earlier calls are returned before another
  // byte is read.
  while (!decoder_.hasKey()) {
    const bool midSequence = decoder_.midSequence();
    auto byte = input_.readByte(midSequence ? KeyDecoder::kEscTimeoutMs : -1);
    if (byte) {
      decoder_.feed(*byte);
    } else if (midSequence) {
      decoder_.timeOut();
    } else {
      return std::nullopt;  // no limit and still nothing: the terminal is gone
    }
  }
  return decoder_.takeKey();
}

bool TerminalKeyboard::keyWaiting() {
  // A sequence begun is certain to end in a key, at the latest by timeout.
  return decoder_.hasKey() || decoder_.midSequence() || input_.byteWaiting();
}

void TerminalKeyboard::discardTypeAhead() {
  decoder_.reset();
  input_.discardTypeAhead();
}

std::optional<Key> StreamKeyboard::keyOfByte(unsigned char byte) {
  if (byte == '\n') return std::nullopt;
  // Zero is tested before the control range, which would otherwise claim it.
  if (byte == kNullByte) return Key::character(kNullCharacter);
  if (byte < 0x20) return controlKey(byte);
  return Key::character(byte);
}

std::optional<Key> StreamKeyboard::readKey() {
  for (;;) {
    auto byte = streams_.readInputByte();
    if (!byte) return std::nullopt;
    if (auto key = keyOfByte(*byte)) return key;
  }
}

std::unique_ptr<Keyboard> openKeyboard(TerminalInput* terminalInput, StdStreams& streams) {
  if (streams.inputIsConsole() && terminalInput) {
    return std::make_unique<TerminalKeyboard>(*terminalInput);
  }
  return std::make_unique<StreamKeyboard>(streams);
}

}  // namespace archset
