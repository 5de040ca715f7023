/*
 * Checks the folding over all 256 byte values, then the comparisons built on it with names, empty
 * strings and the bytes at the edges of the letter range.
 */
#include "platform/dos_case.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(UpperAscii, CapitalizesOnlyTheLettersAToZ) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte)
    every.push_back(static_cast<char>(byte));
  std::string upper = upperAscii(every);
  ASSERT_EQ(upper.size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    // Capitals lie 32 below the small letters: 97 becomes 65, while 96 and 123 stay.
    int expected = byte >= 'a' && byte <= 'z' ? byte - 32 : byte;
    // Through unsigned char, since a signed char would give byte 200 as -56, which never equals
    // expected.
    EXPECT_EQ(static_cast<unsigned char>(upper[byte]), expected) << "byte " << byte;
  }
  EXPECT_EQ(upperAscii(""), "");
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(upperAscii(static_cast<char>(byte)), upper[byte]) << "byte " << byte;
}

TEST(DosCase, NamesCompareIgnoringTheCaseOfAToZOnly) {
  struct Case {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"rgarch.cfg", "RGARCH.CFG", true},
      {"RgArCh.CfG", "rGaRcH.cFg", true},
      {"", "", true},
      {"\xe4", "\xc4", false},  // no capitals beyond a to z
      {"a@", "A`", false},      // the bytes next to the letters are their own
      {"abc", "abcd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    // Asked in both orders, since the answer must not depend on which name comes first.
    EXPECT_EQ(equalsIgnoringCase(c.b, c.a), c.equal) << c.b << " " << c.a;
  }
  EXPECT_TRUE(endsWithIgnoringCase("pkzip.exe", ".EXE"));
  EXPECT_TRUE(endsWithIgnoringCase(".com", ".COM"));
  // Three characters against a suffix of four: false by size alone.
  EXPECT_FALSE(endsWithIgnoringCase("exe", ".EXE"));
  EXPECT_FALSE(endsWithIgnoringCase("pkzip.exe ", ".EXE"));
}

}  // namespace
}  // namespace archset
