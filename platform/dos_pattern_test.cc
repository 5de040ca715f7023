/*
 * Runs pairs of pattern and name through matchesDosPattern, then a pattern of 2000 stars to show
 * that matching stays quick, and last tests hasWildcards by itself.
 */
#include "platform/dos_pattern.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

struct MatchCase {
  // Split at its last dot just as the name is: *.TAR.GZ becomes *.TAR and GZ and takes x.tar.gz,
  // while *.TAR asks for the extension TAR and does not.
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosPattern, MatchesBaseAndExtensionSeparatelyIgnoringCase) {
  const MatchCase cases[] = {
      {"*.ZIP", "A.ZIP", true},
      {"*.ZIP", "b.zip", true},
      {"*.ZIP", "BBSMSG.Zip", true},
      {"*.ZIP", "A.ZIP.BAK", false},
      {"*.ZIP", "A.ZIPX", false},
      {"*.ZIP", "ZIP", false},
      {"*.ZIP", ".zip", true},
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".profile", true},
      {"*.*", "x.", true},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false},
      {"A?B.TXT", "AB.TXT", false},
      {"??.*", "A", true},
      {"?.T?T", "X.TXT", true},
      {"*X.*", "box.c", true},
      {"*X.*", "boy.c", false},
      {"A*B*C.D", "AxxBxxC.d", true},
      {"A*B*C.D", "AxxCxxB.d", false},
      {"RGARCH.CFG", "rgarch.cfg", true},
      {"RGARCH.CFG", "rgarch.cfg2", false},
      {"NAME", "name", true},
      {"NAME", "name.txt", false},
      {"*.TAR", "x.tar.gz", false},  // only the part after the last dot is the extension
      {"*.GZ", "x.tar.gz", true},
      {"*.TAR.GZ", "x.tar.gz", true},
      {"\xe9*.*", "\xe9t\xe9", true},
      {"\xe9*.*", "\xc9t\xe9", false},  // bytes beyond ASCII compare exactly
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(matchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

TEST(DosPattern, LongRunsOfStarsStayQuick) {
  std::string pattern(2000, '*');
  // The X makes the matcher retry from the last star. Against 5000 a's that is 2000 turns for the
  // stars and 5000 retries; going back to every star would take far too long to finish.
  pattern += "X.*";
  std::string name(5000, 'a');
  EXPECT_FALSE(matchesDosPattern(pattern, name + ".b"));
  // The base now ends in x, which X matches after the same 5000 retries.
  EXPECT_TRUE(matchesDosPattern(pattern, name + "x.b"));
}

TEST(DosPattern, WildcardsAreStarAndQuestionMarkOnly) {
  EXPECT_TRUE(hasWildcards("*.ZIP"));
  EXPECT_TRUE(hasWildcards("A?"));
  // Brackets are plain characters here, unlike in a shell pattern.
  EXPECT_FALSE(hasWildcards("[A].ZIP"));
  EXPECT_FALSE(hasWildcards(""));
}

}  // namespace
}  // namespace archset
