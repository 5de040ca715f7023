/*
 * Checks the splitting against a table of lines, then how the place of the quotes decides what is
 * a switch.
 */
#include "doscmd/command_line.h"

#include <gtest/gtest.h>

namespace doscmd {
namespace {

struct SplitCase {
  const char* line;
  std::vector<Word> words;
};

TEST(SplitCommandLine, SplitsOnBlanksAndRemovesQuotes) {
  // Words compare by text and quoted mark together, and an omitted mark means false. So `a"b c"d`
  // must give "ab cd" unquoted, as its quote is not the first byte.
  const SplitCase cases[] = {
      {"", {}},
      {" \t ", {}},
      {"DEL A:\\*.ZIP", {{"DEL"}, {"A:\\*.ZIP"}}},
      {"  COPY\t a   b  ", {{"COPY"}, {"a"}, {"b"}}},
      {"COPY \"C:\\MY BBS\\X\" A:", {{"COPY"}, {"C:\\MY BBS\\X", true}, {"A:"}}},
      {"MD \"\"", {{"MD"}, {"", true}}},
      {"MD \"unclosed  rest\tof line", {{"MD"}, {"unclosed  rest\tof line", true}}},
      {"a\"b c\"d e", {{"ab cd"}, {"e"}}},
      {"\"a\"\"b\"", {{"ab", true}}},
      // No byte but the blank and the quote means anything.
      {"x & y|z >w %PATH% $(id) `id` ;",
       {{"x"}, {"&"}, {"y|z"}, {">w"}, {"%PATH%"}, {"$(id)"}, {"`id`"}, {";"}}},
      {"a\r\nb", {{"a\r\nb"}}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
  }
}

TEST(SplitCommandLine, OnlyAWordBeginningOutsideQuotesIsASwitch) {
  auto words = splitCommandLine("-EX \"-EX\" -\"EX\" /Y \"/Y\" X-");
  // An assertion rather than an expectation, since the lines below index up to words[5].
  ASSERT_EQ(words.size(), 6u);
  EXPECT_TRUE(isSwitch(words[0], '-'));
  EXPECT_FALSE(isSwitch(words[1], '-'));
  EXPECT_TRUE(isSwitch(words[2], '-'));
  EXPECT_TRUE(isSwitch(words[3], '/'));
  EXPECT_FALSE(isSwitch(words[4], '/'));
  EXPECT_FALSE(isSwitch(words[5], '-'));
  // Compares addresses: the result must be the element itself. The earlier words starting with a
  // dash are passed over because the switch character is a slash.
  EXPECT_EQ(firstSwitch(words, '/'), &words[3]);
  EXPECT_EQ(firstSwitch({{"\"/Y\"", true}}, '/'), nullptr);
}

}  // namespace
}  // namespace doscmd
