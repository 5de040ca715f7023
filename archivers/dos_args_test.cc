/*
 * Checks how a raw line is split, where the program's name ends and which arguments count as
 * options.
 */
#include "archivers/dos_args.h"

#include <gtest/gtest.h>

namespace archivers {
namespace {

// Argument's == compares the quoted mark as well as the text, so the last row fails if "-EX" and
// -ex come back marked alike.
TEST(DosArgs, SplitsAsDosProgramsDo) {
  struct Case {
    std::string_view line;
    std::vector<Argument> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"-EX A:\\BBSMSG.ZIP C:\\RG\\MSGS\\*.*",
       {{"-EX", false}, {"A:\\BBSMSG.ZIP", false}, {"C:\\RG\\MSGS\\*.*", false}}},
      // A backslash before a closing quote is a byte of the path.
      {"\"BBSMSG.ZIP\" \"C:\\RG\\\"", {{"BBSMSG.ZIP", true}, {"C:\\RG\\", true}}},
      {"\"C:\\MY BBS\\*.*\"\tX", {{"C:\\MY BBS\\*.*", true}, {"X", false}}},
      {"a\"b c\"d", {{"ab cd", false}}},
      {"\"\" x", {{"", true}, {"x", false}}},
      {"\"open to the end  ", {{"open to the end  ", true}}},
      {"\\\"x\\\"", {{"\\x\\", false}}},
      {"\"-EX\" -ex", {{"-EX", true}, {"-ex", false}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitArguments(c.line), c.expected) << c.line;
  }
}

// The name is quoted whole, alone on the line, then quoted in part: the blank in "zip x" lies
// inside quotes, so that name runs on to .exe.
TEST(DosArgs, DropsTheProgramName) {
  EXPECT_EQ(programArguments("\"C:\\Program Files\\PKUNZIP.EXE\" X.ZIP \"C:\\RG\\\""),
            (std::vector<Argument>{{"X.ZIP", false}, {"C:\\RG\\", true}}));
  EXPECT_EQ(programArguments("PKZIP.EXE"), std::vector<Argument>{});
  EXPECT_EQ(programArguments("pk\"zip x\".exe -EX"), (std::vector<Argument>{{"-EX", false}}));
}

// The first two differ only in the quoted mark; the third has no first byte to look at.
TEST(DosArgs, OptionsAreUnquotedDashes) {
  EXPECT_TRUE(isOption({"-EX", false}));
  EXPECT_FALSE(isOption({"-EX", true}));
  EXPECT_FALSE(isOption({"", false}));
  EXPECT_FALSE(isOption({"EX-", false}));
}

}  // namespace
}  // namespace archivers
