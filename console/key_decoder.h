#pragma once

#include <array>
#include <cstddef>
#include <deque>

#include "console/key.h"

namespace archset {

// Turns the bytes a terminal sends into keys. Pure logic: the caller reads
// the bytes and keeps the clock.
//
// Understood: printable bytes; characters typed in UTF-8 (the encoding the
// screen is written in) as the byte of code page 437 that shows them, or,
// where the code page has none (or only a control code that is not typed
// as a character), one unbound key (the bell); bytes 128..255 that do not
// start valid UTF-8 as the characters of those bytes; the control
// characters as controlKey
// says, with DEL (127) as Backspace; ESC followed by a CSI (ESC [), SS3
// (ESC O), Linux-console (ESC [ [) or rxvt (final ~ ^ $ @) sequence for
// the arrows, Home, End, Ins, Del, PgUp, PgDn, Shift-Tab and F1..F12 with
// their Shift, Alt and Ctrl forms; ESC followed by any other byte as an
// Alt key. A lone Esc is told apart from the start of a sequence by time:
// when no byte follows ESC within kEscTimeoutMs the caller calls timeOut()
// and the ESC is the Esc key. A sequence that is not understood is one
// unbound key (the bell), never a run of stray characters. A UTF-8 lead
// byte waits for the rest of its character as ESC does; cut short, its
// bytes are characters of their own.
class KeyDecoder {
 public:
  // How long to wait after ESC (and between the bytes of a sequence) before
  // taking what came as complete. Terminals send a sequence in one write,
  // so its bytes arrive together; 50 ms is far below the gap between two
  // keys a person presses and well within what terminals and tmux need.
  static constexpr int kEscTimeoutMs = 50;

  // The bytes of a sequence that are kept. Longer sequences are read to
  // their end without being stored and give an unbound key.
  static constexpr std::size_t kMaxSequence = 32;

  // Takes the next byte. Produces at most four keys.
  void feed(unsigned char byte);

  // No byte came within kEscTimeoutMs while midSequence(): what was read
  // becomes a key (a lone ESC is the Esc key).
  void timeOut();

  // Bytes of an unfinished ESC sequence are held; the next byte should be
  // awaited for at most kEscTimeoutMs. A key is then certain to come.
  bool midSequence() const { return state_ != State::ground; }

  bool hasKey() const { return !keys_.empty(); }
  // The oldest decoded key; hasKey() must be true.
  Key takeKey();

  // Forgets the keys decoded and the sequence begun (typed-ahead discarded).
  void reset();

 private:
  enum class State : unsigned char {
    ground,
    escape,         // ESC read
    altEscape,      // ESC ESC read: an Alt form of what follows
    sequence,       // ESC [ or ESC O and its parameter bytes
    linuxFunction,  // ESC [ [: one letter follows
    altTail,        // ESC and a UTF-8 lead byte: continuation bytes follow
    utf8,           // a UTF-8 lead byte read: continuation bytes follow
  };

  void feedGround(unsigned char byte);
  void startSequence(char introducer);
  void decodeSequence(unsigned char final);
  void abandonSequence(unsigned char byte);
  Key sequenceKey(unsigned char final) const;
  void emit(Key key) { keys_.push_back(key); }
  void clearSequence();
  void feedUtf8(unsigned char byte);
  void emitUtf8Bytes();

  State state_ = State::ground;
  bool alt_ = false;
  char introducer_ = 0;  // '[' or 'O'
  std::array<unsigned char, kMaxSequence> bytes_{};
  std::size_t length_ = 0;
  bool overlong_ = false;
  int tailLeft_ = 0;
  std::array<unsigned char, 4> utf8_{};  // the character's bytes read so far
  std::size_t utf8Length_ = 0;
  std::size_t utf8Size_ = 0;  // its size, from the lead byte
  std::deque<Key> keys_;
};

}  // namespace archset
