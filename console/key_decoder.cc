#include "console/key_decoder.h"

#include <optional>

namespace archset {

namespace {

constexpr unsigned char kEsc = 0x1B;

// The modifier bits of an xterm parameter m = 1 + bits.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// The PC keys that sequences stand for.
enum class PcKey { up, down, right, left, home, end, ins, del, pageUp, pageDown, other, fn };

struct Pressed {
  PcKey key = PcKey::other;
  int function = 0;  // 1..12 for PcKey::fn
  int modifiers = 0;
};

// The key of a PC key with its modifiers. Shift does not change the cursor
// keys (as on the PC keyboard); Alt and Meta forms have no action.
Key keyOf(const Pressed& pressed) {
  const int mods = pressed.modifiers;
  const bool ctrl = (mods & kCtrl) != 0;
  if ((mods & (kAlt | kMeta)) != 0) return Key::of(KeyKind::unbound);
  switch (pressed.key) {
    case PcKey::left:
      return Key::of(ctrl ? KeyKind::ctrlLeft : KeyKind::left);
    case PcKey::right:
      return Key::of(ctrl ? KeyKind::ctrlRight : KeyKind::right);
    case PcKey::home:
      return Key::of(ctrl ? KeyKind::unbound : KeyKind::home);
    case PcKey::end:
      return Key::of(ctrl ? KeyKind::ctrlEnd : KeyKind::end);
    case PcKey::ins:
      return Key::of(ctrl ? KeyKind::unbound : KeyKind::ins);
    case PcKey::del:
      return Key::of(ctrl ? KeyKind::unbound : KeyKind::del);
    case PcKey::fn:
      return Key::of(mods == 0 ? KeyKind::functionKey : KeyKind::unbound);
    case PcKey::up:
    case PcKey::down:
    case PcKey::pageUp:
    case PcKey::pageDown:
    case PcKey::other:
      break;
  }
  return Key::of(KeyKind::unbound);
}

// The modifier bits of parameter m (absent or 0: none).
int modifierBits(int m) {
  return m > 1 ? (m - 1) & 0xF : 0;
}

// The key of a letter final (CSI or SS3): arrows, Home, End, F1..F4.
std::optional<Pressed> letterKey(unsigned char final) {
  switch (final) {
    case 'A':
      return Pressed{PcKey::up};
    case 'B':
      return Pressed{PcKey::down};
    case 'C':
      return Pressed{PcKey::right};
    case 'D':
      return Pressed{PcKey::left};
    case 'H':
      return Pressed{PcKey::home};
    case 'F':
      return Pressed{PcKey::end};
    case 'P':
      return Pressed{PcKey::fn, 1};
    case 'Q':
      return Pressed{PcKey::fn, 2};
    case 'R':
      return Pressed{PcKey::fn, 3};
    case 'S':
      return Pressed{PcKey::fn, 4};
    default:
      return std::nullopt;
  }
}

// The key of a numbered sequence (CSI n ~ and the rxvt forms).
Pressed numberedKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return {PcKey::home};
    case 2:
      return {PcKey::ins};
    case 3:
      return {PcKey::del};
    case 4:
    case 8:
      return {PcKey::end};
    case 5:
      return {PcKey::pageUp};
    case 6:
      return {PcKey::pageDown};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return {PcKey::fn, number - 10};
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return {PcKey::fn, number - 11};
    case 23:
    case 24:
      return {PcKey::fn, number - 12};
    default:
      return {PcKey::other};  // F13 and up (Shift-F1.. on some consoles), paste marks
  }
}

}  // namespace

void KeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::ground:
      feedGround(byte);
      return;
    case State::utf8:
      feedUtf8(byte);
      return;
    case State::escape:
    case State::altEscape:
      if (byte == '[' || byte == 'O') {
        alt_ = state_ == State::altEscape;
        startSequence(static_cast<char>(byte));
      } else if (byte == kEsc && state_ == State::escape) {
        state_ = State::altEscape;  // ESC ESC: Alt with what follows (rxvt)
      } else if (byte >= 0xC0) {
        // Alt with a character typed as UTF-8: swallow its continuation bytes.
        tailLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        state_ = State::altTail;
      } else {
        // Alt with a letter, a digit or any other key.
        clearSequence();
        emit(Key::of(KeyKind::unbound));
      }
      return;
    case State::altTail:
      if (byte >= 0x80 && byte < 0xC0) {
        if (--tailLeft_ == 0) {
          clearSequence();
          emit(Key::of(KeyKind::unbound));
        }
      } else {
        abandonSequence(byte);
      }
      return;
    case State::linuxFunction:
      if (byte >= 'A' && byte <= 'E') {
        clearSequence();
        emit(Key::of(KeyKind::functionKey));  // F1..F5 of the Linux console
      } else if (byte >= 0x40 && byte <= 0x7E) {
        clearSequence();
        emit(Key::of(KeyKind::unbound));
      } else {
        abandonSequence(byte);
      }
      return;
    case State::sequence:
      if (introducer_ == '[' && length_ == 0 && !overlong_ && byte == '[') {
        state_ = State::linuxFunction;
      } else if ((byte >= 0x40 && byte <= 0x7E) || byte == '$') {
        decodeSequence(byte);  // '$' ends rxvt's Shift forms
      } else if (byte >= 0x20 && byte <= 0x3F) {
        if (length_ < kMaxSequence) {
          bytes_[length_++] = byte;
        } else {
          overlong_ = true;
        }
      } else {
        abandonSequence(byte);
      }
      return;
  }
}

void KeyDecoder::feedGround(unsigned char byte) {
  if (byte == kEsc) {
    state_ = State::escape;
  } else if (byte == 0x7F) {
    emit(Key::of(KeyKind::backspace));
  } else if (byte < 0x20) {
    emit(controlKey(byte));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    // The lead byte of a character of two, three or four bytes.
    utf8_[0] = byte;
    utf8Length_ = 1;
    utf8Size_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    state_ = State::utf8;
  } else {
    emit(Key::character(byte));
  }
}

void KeyDecoder::feedUtf8(unsigned char byte) {
  // The second byte also rules out overlong forms, surrogates and code
  // points past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (utf8Length_ == 1) {
    switch (utf8_[0]) {
      case 0xE0:
        low = 0xA0;
        break;
      case 0xED:
        high = 0x9F;
        break;
      case 0xF0:
        low = 0x90;
        break;
      case 0xF4:
        high = 0x8F;
        break;
      default:
        break;
    }
  }
  if (byte < low || byte > high) {
    // Not valid UTF-8: what was read is bytes of the code page, and this
    // byte starts afresh.
    emitUtf8Bytes();
    clearSequence();
    feedGround(byte);
    return;
  }
  utf8_[utf8Length_++] = byte;
  if (utf8Length_ < utf8Size_) return;
  char32_t point = utf8_[0] & (utf8Size_ == 2 ? 0x1F : utf8Size_ == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < utf8Size_; ++i)
    point = (point << 6) | (utf8_[i] & 0x3F);
  clearSequence();
  emit(keyOfGlyph(point));
}

void KeyDecoder::emitUtf8Bytes() {
  for (std::size_t i = 0; i < utf8Length_; ++i)
    emit(Key::character(utf8_[i]));
}

void KeyDecoder::timeOut() {
  switch (state_) {
    case State::ground:
      return;
    case State::escape:
      clearSequence();
      emit(Key::of(KeyKind::esc));
      return;
    case State::utf8:
      emitUtf8Bytes();
      clearSequence();
      return;
    default:
      // Alt-Esc, Alt-[ or Alt-O, or a sequence cut short.
      clearSequence();
      emit(Key::of(KeyKind::unbound));
      return;
  }
}

Key KeyDecoder::takeKey() {
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::reset() {
  clearSequence();
  keys_.clear();
}

void KeyDecoder::startSequence(char introducer) {
  state_ = State::sequence;
  introducer_ = introducer;
  length_ = 0;
  overlong_ = false;
}

void KeyDecoder::decodeSequence(unsigned char final) {
  Key key = overlong_ || alt_ ? Key::of(KeyKind::unbound) : sequenceKey(final);
  clearSequence();
  emit(key);
}

// A byte that cannot be part of the sequence: what was read is one unbound
// key, and the byte starts afresh.
void KeyDecoder::abandonSequence(unsigned char byte) {
  clearSequence();
  emit(Key::of(KeyKind::unbound));
  feedGround(byte);
}

void KeyDecoder::clearSequence() {
  state_ = State::ground;
  alt_ = false;
  introducer_ = 0;
  length_ = 0;
  overlong_ = false;
  tailLeft_ = 0;
  utf8Length_ = 0;
  utf8Size_ = 0;
}

Key KeyDecoder::sequenceKey(unsigned char final) const {
  // Parameters: numbers separated by ';'. Private markers, intermediates
  // and sub-parameters belong to no key.
  constexpr int kMaxParams = 4;
  int params[kMaxParams] = {};
  int count = 0;
  bool any = false;
  for (std::size_t i = 0; i < length_; ++i) {
    unsigned char byte = bytes_[i];
    if (byte >= '0' && byte <= '9') {
      if (count == 0) count = 1;
      if (params[count - 1] < 10000) params[count - 1] = params[count - 1] * 10 + (byte - '0');
      any = true;
    } else if (byte == ';') {
      if (count == 0) count = 1;
      if (count == kMaxParams) return Key::of(KeyKind::unbound);
      ++count;
    } else {
      return Key::of(KeyKind::unbound);
    }
  }
  if (!any) count = 0;

  if (introducer_ == 'O') {
    // SS3: one letter, in old forms preceded by the modifier (ESC O 5 D)
    // or by 1;m.
    int modifier = count == 0 ? 1 : params[count - 1];
    if (count > 2) return Key::of(KeyKind::unbound);
    if (final >= 'a' && final <= 'd') {  // rxvt Ctrl-arrows
      auto pressed = letterKey(static_cast<unsigned char>(final - 'a' + 'A'));
      pressed->modifiers = kCtrl | modifierBits(modifier);
      return keyOf(*pressed);
    }
    auto pressed = letterKey(final);
    if (!pressed) return Key::of(KeyKind::unbound);
    pressed->modifiers = modifierBits(modifier);
    return keyOf(*pressed);
  }

  // CSI.
  if (count > 2) return Key::of(KeyKind::unbound);
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (count == 0) return Key::of(KeyKind::unbound);
    Pressed pressed = numberedKey(params[0]);
    if (final == '~') {
      pressed.modifiers = count == 2 ? modifierBits(params[1]) : 0;
    } else {
      if (count != 1) return Key::of(KeyKind::unbound);
      pressed.modifiers = final == '^' ? kCtrl : final == '$' ? kShift : kCtrl | kShift;
    }
    return keyOf(pressed);
  }
  if (final >= 'a' && final <= 'd' && count == 0) {  // rxvt Shift-arrows
    auto pressed = letterKey(static_cast<unsigned char>(final - 'a' + 'A'));
    pressed->modifiers = kShift;
    return keyOf(*pressed);
  }
  auto pressed = letterKey(final);
  if (!pressed) return Key::of(KeyKind::unbound);  // Shift-Tab (Z), keypad 5 (E), ...
  if (count == 2) {
    if (params[0] != 1) return Key::of(KeyKind::unbound);
    pressed->modifiers = modifierBits(params[1]);
  } else if (count == 1 && params[0] != 1) {
    return Key::of(KeyKind::unbound);
  }
  return keyOf(*pressed);
}

}  // namespace archset
