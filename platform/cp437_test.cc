/*
 * Checks the code page 437 lookups in two ways: sample bytes against literal glyphs, then all 256
 * bytes by decoding cp437Utf8 and comparing with cp437CodePoint. Outside printable ASCII the
 * second test shows only that the two functions agree, so the literals pin the glyphs themselves.
 */
#include "platform/cp437.h"

#include <string>

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(Cp437, GlyphsOfSampleBytes) {
  struct Row {
    unsigned char byte;
    char32_t point;
    std::string utf8;
  };
  for (const Row& row : {
           Row{0x00, 0x0020, " "}, Row{0x01, 0x263A, "\xE2\x98\xBA"},  // smiling face
           Row{0x0D, 0x266A, "\xE2\x99\xAA"},  // eighth note, not a carriage return
           Row{0x41, 0x0041, "A"}, Row{0x7F, 0x2302, "\xE2\x8C\x82"},         // house
           Row{0x80, 0x00C7, "\xC3\x87"}, Row{0xB3, 0x2502, "\xE2\x94\x82"},  // box vertical
           Row{0xFF, 0x00A0, "\xC2\xA0"},                                     // no-break space
       }) {
    EXPECT_EQ(cp437CodePoint(row.byte), row.point) << int(row.byte);
    EXPECT_EQ(cp437Utf8(row.byte), row.utf8) << int(row.byte);
  }
}

// The UTF-8 of every byte decodes back to its code point.
TEST(Cp437, Utf8MatchesCodePointForEveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string_view utf8 = cp437Utf8(static_cast<unsigned char>(byte));
    // Must stop the test here, since utf8[0] is read next.
    ASSERT_FALSE(utf8.empty());
    auto lead = static_cast<unsigned char>(utf8[0]);
    char32_t point = 0;
    std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    ASSERT_EQ(utf8.size(), size) << byte;
    point = size == 1 ? lead : size == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (std::size_t i = 1; i < size; ++i) {
      auto next = static_cast<unsigned char>(utf8[i]);
      ASSERT_EQ(next & 0xC0, 0x80) << byte;
      // Each continuation byte adds six bits: E2 98 BA goes 0x2, 0x98, 0x263A.
      point = (point << 6) | (next & 0x3F);
    }
    EXPECT_EQ(point, cp437CodePoint(static_cast<unsigned char>(byte))) << byte;
    // 0x7F is left out because it shows as U+2302, not as its own value.
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(point, static_cast<char32_t>(byte));
    }
  }
}

}  // namespace
}  // namespace archset
