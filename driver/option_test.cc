/*
 * Pins the steps from arguments to job: joining and reading are tested alone, then reading and
 * matching chained as runProgram chains them.
 */
#include "driver/option.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(CommandTail, JoinsTheArgumentsWithSingleSpaces) {
  EXPECT_EQ(commandTail({}), "");
  EXPECT_EQ(commandTail({"/B"}), "/B");
  EXPECT_EQ(commandTail({"/B", "/E"}), "/B /E");
  EXPECT_EQ(commandTail({"", "/B"}), " /B");  // an empty argument still counts
  EXPECT_EQ(commandTail({"/B "}), "/B ");
}

TEST(ReadOption, SkipsLeadingSpacesOnlyAndUpperCasesLettersOnly) {
  EXPECT_EQ(readOption(""), "");
  EXPECT_EQ(readOption("   "), "");
  EXPECT_EQ(readOption("  /b"), "/B");
  EXPECT_EQ(readOption("\t/B"), "\t/B");  // a tab is not skipped
  EXPECT_EQ(readOption("/B "), "/B ");    // trailing blanks stay
  EXPECT_EQ(readOption("/B\r/E"), "/B");  // CR and NUL end the text
  // The length is given because a view built from the bare literal would end at the NUL, and
  // readOption would never meet it.
  EXPECT_EQ(readOption(std::string_view("/E\0x", 4)), "/E");
  // E4h is negative where char is signed and still has to come through unchanged; { is the code
  // right after z.
  EXPECT_EQ(readOption("/\xe4z{"), "/\xe4Z{");  // bytes beyond a-z are kept
}

TEST(MatchOption, EachJobByItsWholeOptionText) {
  struct Case {
    std::string_view tail;
    Job job;
  } cases[] = {
      {"/B", Job::backup},   {"/E", Job::pathEntry}, {"/U", Job::restore}, {"/D", Job::reviewMenu},
      {"/b", Job::backup},   {"/e", Job::pathEntry}, {"/u", Job::restore}, {"/d", Job::reviewMenu},
      {"  /B", Job::backup}, {"", Job::help},        {"/B ", Job::help},   {"\t/B", Job::help},
      {"/BX", Job::help},    {"/B /E", Job::help},   {"B", Job::help},     {"-B", Job::help},
      {"/", Job::help},      {"/X", Job::help},
  };
  for (const Case& c : cases) {
    // "/b" matches because readOption has made it "/B" first.
    EXPECT_EQ(matchOption(readOption(c.tail)), c.job) << "tail: [" << c.tail << "]";
  }
}

}  // namespace
}  // namespace archset
