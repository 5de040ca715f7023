#include "archive/command_line_builder.h"

#include <gtest/gtest.h>

#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"

namespace archset {
namespace {

CommandArgument fixed(std::string text) {
  return {std::nullopt, std::move(text)};
}
CommandArgument value(std::string slotValue, std::string text = "") {
  return {std::move(slotValue), std::move(text)};
}

// The code that building the line ended the run with; none if it did not.
ErrorCode buildFailure(const ExternalCommand& command, QuotingRules rules = QuotingRules::plain) {
  return endCodeOf([&] { buildCommandLine(command, rules); });
}

struct LineCase {
  ExternalCommand command;
  std::string line;
};

TEST(BuildCommandLine, QuotesEveryArgumentWithAValueAndLeavesFixedTextBare) {
  const LineCase cases[] = {
      {{"PKZIP.EXE", {fixed("-EX"), value("a", ":\\BBSMSG.ZIP"), value("c:\\rg\\msgs", "\\*.*")}},
       "PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\" \"C:\\RG\\MSGS\\*.*\""},
      {{"COPY", {fixed("ARCHSET.EXE"), value("c:\\rg")}}, "COPY ARCHSET.EXE \"C:\\RG\""},
      {{"MD", {}}, "MD"},
      // An empty value adds nothing to its argument, which stays an argument.
      {{"MD", {value("")}}, "MD \"\""},
      {{"DEL", {value("", ":\\*.ZIP")}}, "DEL \":\\*.ZIP\""},
      // Only a to z are capitalized; the fixed text is taken as it is.
      {{"MD", {value("c:\\\x84\xe1\xff-bbs{z}`az")}}, "MD \"C:\\\x84\xe1\xff-BBS{Z}`AZ\""},
      {{"COPY", {fixed("lower"), value("x", "tail")}}, "COPY lower \"Xtail\""},
      // Nothing in a value is escaped: the quotes alone make it data.
      {{"MD", {value("a&b|c;d>e<f")}}, "MD \"A&B|C;D>E<F\""},
      {{"MD", {value("$(rm -rf x)`id`%path%")}}, "MD \"$(RM -RF X)`ID`%PATH%\""},
      {{"MD", {value("-r")}}, "MD \"-R\""},
      {{"MD", {value("/c dir")}}, "MD \"/C DIR\""},
      {{"MD", {value("\t\x1b\x7f")}}, "MD \"\t\x1b\x7f\""},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(buildCommandLine(c.command, QuotingRules::plain), c.line);
}

// cmd.exe takes ^ & | < > ( ) and ! inside double quotes as they are, but
// expands %NAME% there: a value with a % cannot stay data.
TEST(BuildCommandLine, UnderAnInterpreterThatExpandsPercentAValueWithOneIsRefused) {
  EXPECT_EQ(buildCommandLine({"MD", {value("a^b&c|d<e>f(g)h!i!")}}, QuotingRules::expandsPercent),
            "MD \"A^B&C|D<E>F(G)H!I!\"");
  for (const char* bad : {"%PATH%", "C:\\RG%", "%", "a%%b"}) {
    EXPECT_EQ(buildFailure({"MD", {value(bad)}}, QuotingRules::expandsPercent),
              ErrorCode::illegalFunctionCall)
        << bad;
    EXPECT_EQ(buildFailure({"MD", {value(bad)}}, QuotingRules::plain), ErrorCode::none) << bad;
  }
  // In fixed text a % is the program's own.
  EXPECT_EQ(buildCommandLine({"COPY", {fixed("100%"), value("a")}}, QuotingRules::expandsPercent),
            "COPY 100% \"A\"");
}

ExternalCommand archiverWith(std::string directory) {
  return {"PKZIP.EXE", {fixed("-EX"), value("A", ":\\BBSMSG.ZIP"), value(directory, "\\*.*")}};
}

TEST(BuildCommandLine, TakesALineOf124CharactersAndRefuses125CountingTheQuotes) {
  // "MD", a blank and two quotes around the value: 5 characters besides it.
  EXPECT_EQ(buildCommandLine({"MD", {value(std::string(119, 'x'))}}).size(), 124u);
  EXPECT_EQ(buildFailure({"MD", {value(std::string(120, 'x'))}}), ErrorCode::illegalFunctionCall);

  EXPECT_EQ(buildCommandLine({"COPY", {fixed(std::string(119, 'x'))}}).size(), 124u);
  EXPECT_EQ(buildFailure({"COPY", {fixed(std::string(120, 'x'))}}), ErrorCode::illegalFunctionCall);

  // PKZIP.EXE -EX "A:\BBSMSG.ZIP" "...\*.*": 36 characters besides the directory.
  EXPECT_EQ(buildCommandLine(archiverWith(std::string(88, 'd'))).size(), 124u);
  EXPECT_EQ(buildFailure(archiverWith(std::string(89, 'd'))), ErrorCode::illegalFunctionCall);
}

TEST(BuildCommandLine, RefusesWhatTheQuotedFormCannotCarry) {
  const std::string refused[] = {
      "C:\\RG\" & DEL *.*",
      "\"",
      "C:\\RG\r",
      "C:\\RG\nDEL *.*",
      std::string("C:\\RG\0X", 7),
      std::string(kMaxTextLength, 'x'),  // the joined line would exceed the longest text
  };
  for (QuotingRules rules : {QuotingRules::plain, QuotingRules::expandsPercent}) {
    for (const std::string& bad : refused) {
      EXPECT_EQ(buildFailure({"MD", {value(bad)}}, rules), ErrorCode::illegalFunctionCall)
          << ::testing::PrintToString(bad);
      // Also in a line that is short enough otherwise, behind other arguments.
      if (bad.size() < 20) {
        EXPECT_EQ(buildFailure({"COPY", {fixed("X"), value("a"), value(bad, "\\*.*")}}, rules),
                  ErrorCode::illegalFunctionCall);
      }
    }
  }
}

}  // namespace
}  // namespace archset
