#include "console/console_key_map.h"

#include <cstdint>

namespace archset {
namespace {

using namespace console_state;

// The virtual-key codes the table names.
enum : std::uint16_t {
  kVkCancel = 0x03,
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkLWin = 0x5B,
  kVkRWin = 0x5C,
  kVkApps = 0x5D,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
  kVkF24 = 0x87,
  kVkNumLock = 0x90,
  kVkScroll = 0x91,
  kVkLShift = 0xA0,
  kVkRMenu = 0xA5,
};

bool isModifierOrLock(std::uint16_t vk) {
  return vk == kVkShift || vk == kVkControl || vk == kVkMenu || vk == kVkCapital ||
         vk == kVkNumLock || vk == kVkScroll || vk == kVkLWin || vk == kVkRWin || vk == kVkApps ||
         vk == kVkPause || (vk >= kVkLShift && vk <= kVkRMenu);
}

Key of(KeyKind kind) {
  return Key::of(kind);
}

}  // namespace

std::optional<Key> keyOfConsoleEvent(const ConsoleKeyEvent& event) {
  if (!event.keyDown || isModifierOrLock(event.virtualKey)) return std::nullopt;
  const std::uint32_t state = event.controlState;
  const bool ctrl = (state & (kLeftCtrl | kRightCtrl)) != 0;
  const bool shift = (state & kShift) != 0;
  // AltGr arrives as right Alt with left Ctrl; with a character it types it.
  const bool altGr =
      (state & kRightAlt) != 0 && (state & kLeftCtrl) != 0 && event.character >= 0x20;
  const bool alt = (state & (kLeftAlt | kRightAlt)) != 0 && !altGr;
  const bool plainCtrl = ctrl && !altGr;
  const std::uint16_t vk = event.virtualKey;

  if (vk == kVkCancel) return of(KeyKind::breakKey);
  // The PC's special keys: Shift does not change the cursor keys, Alt gives
  // them no action.
  switch (vk) {
    case kVkLeft:
    case kVkRight:
    case kVkHome:
    case kVkEnd:
    case kVkInsert:
    case kVkDelete:
    case kVkUp:
    case kVkDown:
    case kVkPrior:
    case kVkNext:
      if (alt) return of(KeyKind::unbound);
      switch (vk) {
        case kVkLeft:
          return of(plainCtrl ? KeyKind::ctrlLeft : KeyKind::left);
        case kVkRight:
          return of(plainCtrl ? KeyKind::ctrlRight : KeyKind::right);
        case kVkHome:
          return of(plainCtrl ? KeyKind::unbound : KeyKind::home);
        case kVkEnd:
          return of(plainCtrl ? KeyKind::ctrlEnd : KeyKind::end);
        case kVkInsert:
          return of(plainCtrl ? KeyKind::unbound : KeyKind::ins);
        case kVkDelete:
          return of(plainCtrl ? KeyKind::unbound : KeyKind::del);
        default:
          return of(KeyKind::unbound);  // Up, Down, PgUp, PgDn in every form
      }
    default:
      break;
  }
  if (vk >= kVkF1 && vk <= kVkF24) {
    const bool plain = !alt && !plainCtrl && !shift;
    return of(plain && vk <= kVkF12 ? KeyKind::functionKey : KeyKind::unbound);
  }
  if (alt) return of(KeyKind::unbound);  // Alt with a letter, a digit, any key
  switch (vk) {
    case kVkEscape:
      return of(KeyKind::esc);
    case kVkTab:
      return of(shift || plainCtrl ? KeyKind::unbound : KeyKind::tab);
    case kVkReturn:
      return of(plainCtrl ? KeyKind::ctrlEnter : KeyKind::enter);
    case kVkBack:
      return of(KeyKind::backspace);
    default:
      break;
  }
  const char16_t character = event.character;
  if (character == 0) {
    // Ctrl-2 is the null key; Ctrl with another digit types nothing.
    if (plainCtrl && vk == '2') return of(KeyKind::unbound);
    return std::nullopt;  // a key that types nothing and is none of the table's
  }
  if (character < 0x20) return controlKey(static_cast<unsigned char>(character));
  if (character == 0x7F) return of(KeyKind::backspace);
  return keyOfGlyph(character);
}

}  // namespace archset
