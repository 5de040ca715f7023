/*
 * Checks the display's two free functions, byte to glyph and cell colours to attribute word,
 * against fixed values; no display object is made.
 */
#include "platform/win_console_display.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(WinConsoleDisplay, EachByteShowsItsPcGlyph) {
  const std::pair<unsigned char, wchar_t> cases[] = {
      {0x00, L' '},      {0x01, L'\u263A'}, {0x1B, L'\u2190'}, {0x1F, L'\u25BC'},
      {'A', L'A'},       {0x7F, L'\u2302'}, {0x81, L'\u00FC'}, {0xB0, L'\u2591'},
      {0xDB, L'\u2588'}, {0xE1, L'\u00DF'}, {0xFE, L'\u25A0'}, {0xFF, L'\u00A0'},
  };
  for (auto [byte, glyph] : cases)
    EXPECT_EQ(cp437Glyph(byte), glyph) << static_cast<int>(byte);
}

TEST(WinConsoleDisplay, ColoursAreTheConsolesAttributeBits) {
  EXPECT_EQ(consoleAttribute({'x', 7, 0}), 0x07);
  EXPECT_EQ(consoleAttribute({'x', 15, 0}), 0x0F);
  EXPECT_EQ(consoleAttribute({'x', 3, 0}), 0x03);  // cyan: blue and green
  // Background 1 moves up four bits to 0x10 and joins foreground 8, giving 0x18.
  EXPECT_EQ(consoleAttribute({'x', 8, 1}), 0x18);
}

}  // namespace
}  // namespace archset
