/*
 * Checks printableName from two sides: a table pairs chosen names with the exact text expected,
 * and a sweep over 2048 three-byte names looks only for bytes that must not appear in the result.
 * The table covers both ways through the function, names that are valid UTF-8 and names read as
 * code page 437.
 */
#include "platform/shown_name.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(PrintableName, NothingOfANameActsOnTheTerminal) {
  struct Row {
    // Printed when the row fails, to tell which case it was.
    const char* what;
    std::string name;
    std::string shown;
  };
  // Some literals are split because a hex escape takes every hex digit after it: "\x7f" followed
  // directly by b would be read as one escape. The NUL row gives its length, or the string would
  // end at the NUL.
  const Row rows[] = {
      {"plain", "BBSMSG.ZIP", "BBSMSG.ZIP"},
      {"empty", "", ""},
      {"C0 and DEL",
       "a\x1b]0;x\x07\r\n\x7f"
       "b",
       "a?]0;x????b"},
      {"NUL", std::string("a\0b", 3), "a?b"},
      {"printable UTF-8", "b \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "b \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"CSI as U+009B",
       "d\xc2\x9b"
       "31mX",
       "d?31mX"},
      {"OSC 52 in UTF-8",
       "x\xc2\x9d"
       "52;c;aGk=\xc2\x9c",
       "x?52;c;aGk=?"},
      {"every C1 in UTF-8", "\xc2\x80\xc2\x9f\xc2\xa0", "??\xc2\xa0"},
      {"right-to-left override", "a\xe2\x80\xaeTXT.EXE", "a?TXT.EXE"},
      {"bidi isolates and marks", "\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c", "????"},
      {"zero width and BOM",
       "a\xe2\x80\x8b"
       "b\xef\xbb\xbf"
       "c\xe2\x81\xa0",
       "a?b?c?"},
      {"line separator",
       "a\xe2\x80\xa8"
       "b",
       "a?b"},
      {"soft hyphen and tags",
       "a\xc2\xad"
       "b\xf3\xa0\x80\x81",
       "a?b?"},
      {"CP437 name", "M\x81LLER.DAT", "M\xc3\xbcLLER.DAT"},
      {"raw CSI is a CP437 glyph",
       "d\x9b"
       "31mX",
       "d\xc2\xa2"
       "31mX"},
      {"raw OSC 52",
       "x\x9d"
       "52;c;aGk=\x9c",
       "x\xc2\xa5"
       "52;c;aGk=\xc2\xa3"},
      {"CP437 with a control", "\x1b\x81", "?\xc3\xbc"},
      {"box drawing, no-break space", "\xb3\xff", "\xe2\x94\x82\xc2\xa0"},
      {"overlong slash", "a\xc0\xaf", "a\xe2\x94\x94\xc2\xbb"},
      {"encoded surrogate", "\xed\xa0\x80", "\xcf\x86\xc3\xa1\xc3\x87"},
      {"cut short", "A\xe2\x82", "A\xce\x93\xc3\xa9"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(printableName(row.name), row.shown) << row.what;
  }
}

// Whatever the bytes, the text shown holds no byte that a terminal could
// take as the start of a command: no C0 byte, no DEL, and no raw byte from
// 0x80 up outside a well-formed character.
TEST(PrintableName, NoByteValueGetsThroughRaw) {
  for (int first = 0; first < 256; ++first) {
    // After a first byte of 0xc2, the values 0x80, 0x9b and 0xbf complete a valid character, so C2
    // 9B is U+009B and comes out as "?x". After 0x41, 0x9b is malformed and goes through code page
    // 437.
    for (int second : {0x00, 0x1b, 0x41, 0x80, 0x9b, 0xbf, 0xc2, 0xff}) {
      std::string name = {char(first), char(second), 'x'};
      std::string shown = printableName(name);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and count as below 0x20.
        auto byte = static_cast<unsigned char>(shown[i]);
        ASSERT_FALSE(byte < 0x20 || byte == 0x7f) << first << " " << second;
        // A C1 character, U+0080..U+009F, is C2 followed by 80..9F.
        if (byte == 0xc2 && i + 1 < shown.size()) {
          auto next = static_cast<unsigned char>(shown[i + 1]);
          ASSERT_FALSE(next >= 0x80 && next <= 0x9f) << first << " " << second;
        }
      }
    }
  }
}

}  // namespace
}  // namespace archset
