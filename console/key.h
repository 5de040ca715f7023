#pragma once

#include <cstdint>

namespace archset {

// What a key does in a keyboard entry. Keys are named after the PC key
// that produces them; the Ctrl equivalents produce the same kinds.
enum class KeyKind : std::uint8_t {
  character,           // Key::code is placed in the line (0..255)
  enter,               // Enter, Ctrl-M
  backspace,           // Backspace, Ctrl-H
  del,                 // Del
  left,                // Left, Ctrl-]
  right,               // Right, Ctrl-backslash
  ctrlLeft,            // Ctrl-Left, Ctrl-B
  ctrlRight,           // Ctrl-Right, Ctrl-F
  home,                // Home, Ctrl-K
  end,                 // End, Ctrl-N
  ctrlEnd,             // Ctrl-End, Ctrl-E
  esc,                 // Esc, Ctrl-U
  ins,                 // Ins, Ctrl-R
  tab,                 // Tab, Ctrl-I
  ctrlEnter,           // Ctrl-J
  toggleFunctionKeys,  // Ctrl-T
  breakKey,            // Ctrl-C
  functionKey,         // F1..F12 without a modifier: no action, no bell
  unbound,             // any other key that produces a code: rings the bell
};

struct Key {
  KeyKind kind = KeyKind::unbound;
  unsigned char code = 0;  // the character, for KeyKind::character only

  static constexpr Key character(unsigned char code) { return {KeyKind::character, code}; }
  static constexpr Key of(KeyKind kind) { return {kind, 0}; }

  bool operator==(const Key&) const = default;
};

// The key of a control byte (0..31) typed at the keyboard: the editing
// keys for their Ctrl equivalents, the placeable control characters
// (1, 4, 15..17, 19, 22..26) as characters, the rest unbound. 27 is Esc.
constexpr Key controlKey(unsigned char byte) {
  switch (byte) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      return Key::character(byte);
    case 2:
      return Key::of(KeyKind::ctrlLeft);
    case 3:
      return Key::of(KeyKind::breakKey);
    case 5:
      return Key::of(KeyKind::ctrlEnd);
    case 6:
      return Key::of(KeyKind::ctrlRight);
    case 8:
      return Key::of(KeyKind::backspace);
    case 9:
      return Key::of(KeyKind::tab);
    case 10:
      return Key::of(KeyKind::ctrlEnter);
    case 11:
      return Key::of(KeyKind::home);
    case 13:
      return Key::of(KeyKind::enter);
    case 14:
      return Key::of(KeyKind::end);
    case 18:
      return Key::of(KeyKind::ins);
    case 20:
      return Key::of(KeyKind::toggleFunctionKeys);
    case 21:
      return Key::of(KeyKind::esc);
    case 27:
      return Key::of(KeyKind::esc);
    case 28:
      return Key::of(KeyKind::right);
    case 29:
      return Key::of(KeyKind::left);
    default:
      return Key::of(KeyKind::unbound);  // 0, 7, 12, 30, 31
  }
}

// The key of a character typed as its glyph: the character where code page
// 437 has it, a control code's glyph only where that code is placed as a
// character (controlKey), never the editing key the code stands for; a
// character beyond the code page is unbound.
Key keyOfGlyph(char32_t point);

}  // namespace archset
