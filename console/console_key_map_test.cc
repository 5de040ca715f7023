#include "console/console_key_map.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

using namespace console_state;

constexpr std::uint32_t kCtrl = kLeftCtrl;
constexpr std::uint32_t kAltGr = kRightAlt | kLeftCtrl;

ConsoleKeyEvent down(std::uint16_t vk, std::uint32_t state = 0, char16_t character = 0) {
  return {true, vk, state, character, 1};
}

Key k(KeyKind kind) {
  return Key::of(kind);
}

struct Case {
  ConsoleKeyEvent event;
  std::optional<Key> key;
};

// The same keys as the terminal's decoder gives, from the console's events.
TEST(ConsoleKeyMap, EveryKeyOfTheTable) {
  using enum KeyKind;
  const Case cases[] = {
      // Cursor keys; Shift changes none of them, Ctrl makes its own forms.
      {down(0x25), k(left)},
      {down(0x25, kShift | kEnhanced), k(left)},
      {down(0x25, kCtrl), k(ctrlLeft)},
      {down(0x27), k(right)},
      {down(0x27, kRightCtrl), k(ctrlRight)},
      {down(0x24), k(home)},
      {down(0x24, kCtrl), k(unbound)},  // Ctrl-Home
      {down(0x23), k(end)},
      {down(0x23, kCtrl), k(ctrlEnd)},
      {down(0x2D), k(ins)},
      {down(0x2E), k(del)},
      {down(0x2E, kCtrl), k(unbound)},
      {down(0x26), k(unbound)},            // Up
      {down(0x28), k(unbound)},            // Down
      {down(0x21), k(unbound)},            // PgUp
      {down(0x22, kCtrl), k(unbound)},     // Ctrl-PgDn
      {down(0x25, kLeftAlt), k(unbound)},  // Alt-Left
      // Function keys: no action alone, the bell with a modifier.
      {down(0x70), k(functionKey)},
      {down(0x79), k(functionKey)},  // F10
      {down(0x7B), k(functionKey)},  // F12
      {down(0x70, kShift), k(unbound)},
      {down(0x71, kCtrl), k(unbound)},
      {down(0x72, kLeftAlt), k(unbound)},
      // Esc comes with character 0 or 27; Tab, Enter, Backspace.
      {down(0x1B), k(esc)},
      {down(0x1B, 0, 27), k(esc)},
      {down(0x09, 0, 9), k(tab)},
      {down(0x09, kShift, 9), k(unbound)},  // Shift-Tab
      {down(0x0D, 0, 13), k(enter)},
      {down(0x0D, kCtrl, 10), k(ctrlEnter)},
      {down(0x08, 0, 8), k(backspace)},
      // Ctrl with a letter: its control character, as the table has it.
      {down('C', kCtrl, 3), k(breakKey)},
      {down(0x03, kCtrl), k(breakKey)},  // Ctrl-Break
      {down('B', kCtrl, 2), k(ctrlLeft)},
      {down('F', kRightCtrl, 6), k(ctrlRight)},
      {down('E', kCtrl, 5), k(ctrlEnd)},
      {down('U', kCtrl, 21), k(esc)},
      {down('T', kCtrl, 20), k(toggleFunctionKeys)},
      {down('A', kCtrl, 1), Key::character(1)},
      {down('Z', kCtrl, 26), Key::character(26)},
      {down('G', kCtrl, 7), k(unbound)},
      {down('2', kCtrl), k(unbound)},    // Ctrl-2, the null key
      {down('1', kCtrl), std::nullopt},  // types nothing
      // Characters: code page 437's byte of the glyph.
      {down('A', kShift, 'A'), Key::character('A')},
      {down('A', 0, 'a'), Key::character('a')},
      {down(0x20, 0, ' '), Key::character(' ')},
      {down(0xBA, 0, u'\u00fc'), Key::character(0x81)},  // ü
      {down('E', 0, u'\u20ac'), k(unbound)},             // € is not in 437
      {down('Q', 0, u'\u263a'), Key::character(1)},      // the glyph of 01
      {down('Q', 0, u'\u2190'), k(unbound)},             // the glyph of 1B, not Esc
      // Alt combinations have no action; AltGr types its character.
      {down('A', kLeftAlt, 'a'), k(unbound)},
      {down('1', kLeftAlt, '1'), k(unbound)},
      {down('Q', kAltGr, '@'), Key::character('@')},
      {down('E', kAltGr, u'\u00e9'), Key::character(0x82)},  // é
      // Not keys at all.
      {{false, 'A', 0, 'a', 1}, std::nullopt},
      {down(0x10, kShift), std::nullopt},
      {down(0x11, kCtrl), std::nullopt},
      {down(0x12, kLeftAlt), std::nullopt},
      {down(0x14), std::nullopt},
      {down(0x90), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyOfConsoleEvent(c.event), c.key)
        << "vk " << c.event.virtualKey << " state " << c.event.controlState << " char "
        << static_cast<int>(c.event.character);
  }
}

}  // namespace
}  // namespace archset
