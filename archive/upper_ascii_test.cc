/*
 * Sends all 256 byte values through upperAscii in one string, checking each by its position.
 */
#include "archive/upper_ascii.h"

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
    int expected = byte >= 'a' && byte <= 'z' ? byte - 32 : byte;
    // The cast keeps bytes from 128 up from comparing as negative numbers where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(upper[byte]), expected) << "byte " << byte;
  }
  EXPECT_EQ(upperAscii(""), "");
}

}  // namespace
}  // namespace archset
