/*
 * Checks the log line and the reading of the environment against tables of inputs with their exact
 * results, so that a changed separator or escape fails a row. Environments are passed as vectors
 * and times as fixed numbers, which keeps the results independent of the machine's own environment
 * and clock. One test goes straight to archset::isRunIdentity, the rule commandLogRun applies.
 */
#include "doscmd/command_log.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/command_log_line.h"

namespace doscmd {
namespace {

using namespace std::literals;

// The two later times are 1801 seconds apart, hence 03:00:00 and 03:30:01. An empty command still
// leaves the blank after its status. The row with a NUL needs its sv suffix: a view made from the
// plain literal would end at the NUL and lose the closing quote.
TEST(CommandLogTest, OneLineOfTimeStatusAndTheCommandWithNoControlInIt) {
  // One byte over the limit of 64. The table holds only a view of it, so it must outlive the
  // cases.
  const std::string tooLong(65, 'r');
  const struct {
    std::time_t ended;
    int status;
    std::string_view line;
    std::string_view run;
    const char* logged;
  } cases[] = {
      {0, 0, "DEL \"A:\\*.ZIP\"", "", "1970-01-01T00:00:00Z 0 DEL \"A:\\*.ZIP\"\n"},
      {1798167600, 4, "PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\"", "",
       "2026-12-25T03:00:00Z 4 PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\"\n"},
      {1798167600, 143, "", "", "2026-12-25T03:00:00Z 143 \n"},
      // A line break, an escape sequence, DEL and bytes of 128 and more.
      {1798167600, 2, "MD \"C:\\A\r\nB\x1b[2J\x7f\x9b\xff\0\""sv, "",
       "2026-12-25T03:00:00Z 2 MD \"C:\\A\\x0D\\x0AB\\x1B[2J\\x7F\\x9B\\xFF\\x00\"\n"},
      // With the run's identity between the time and the status.
      {1798169401, 0, "DEL \"A:\\*.ZIP\"", "nightly-4242-1767583801-77",
       "2026-12-25T03:30:01Z [nightly-4242-1767583801-77] 0 DEL \"A:\\*.ZIP\"\n"},
      {1798169401, 12, "PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\" \"\\*.*\"", "a.b_c:d-E9",
       "2026-12-25T03:30:01Z [a.b_c:d-E9] 12 PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\" \"\\*.*\"\n"},
      // An identity that is not one is never written.
      {1798169401, 0, "MD X", "run]\n2026-12-25T03:30:01Z [x", "2026-12-25T03:30:01Z 0 MD X\n"},
      {1798169401, 0, "MD X", tooLong, "2026-12-25T03:30:01Z 0 MD X\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(commandLogLine(c.ended, c.status, c.line, c.run), c.logged) << c.logged;
}

TEST(CommandLogTest, ARunIdentityIsUpTo64LettersDigitsAndDotUnderscoreColonDash) {
  const std::string longest(64, 'z');
  // The list needs a single element type, so the string is converted to a view by hand.
  for (std::string_view good :
       {"1"sv, "nightly-4242-1767583801-77"sv, "A.Z_a:z-0.9"sv, std::string_view(longest)}) {
    EXPECT_TRUE(archset::isRunIdentity(good)) << good;
  }
  // Every byte outside the set, alone and inside an otherwise good name.
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    // isalnum gets the int, since a negative char would be outside its domain. In the C locale
    // that a program starts in, it accepts ASCII letters and digits only.
    const bool inSet = std::isalnum(byte) != 0 || c == '.' || c == '_' || c == ':' || c == '-';
    EXPECT_EQ(archset::isRunIdentity(std::string(1, c)), inSet) << byte;
    // In the middle of a name, so that checking just the first or last byte would not pass.
    EXPECT_EQ(archset::isRunIdentity("run" + std::string(1, c) + "7"), inSet) << byte;
  }
  EXPECT_FALSE(archset::isRunIdentity(""));
  EXPECT_FALSE(archset::isRunIdentity(longest + "z"));
}

TEST(CommandLogTest, TheRunIsTakenFromArchsetRunOnlyWhenItIsAnIdentity) {
  EXPECT_EQ(commandLogRun({"PATH=/bin", "ARCHSET_RUN=nightly-1-2-3", "ARCHSET_RUN=other"}),
            "nightly-1-2-3");
  EXPECT_EQ(commandLogRun({"ARCHSET_RUN=" + std::string(64, '7')}), std::string(64, '7'));
  // Each inner list is one whole environment. The last holds near misses of the name: longer,
  // prefixed, in lower case, and without an equals sign.
  for (std::vector<std::string> none : std::vector<std::vector<std::string>>{
           {},
           {"ARCHSET_RUN="},
           {"ARCHSET_RUN=" + std::string(65, '7')},
           {"ARCHSET_RUN=two words"},
           {"ARCHSET_RUN=x]y"},
           {"ARCHSET_RUN=caf\xc3\xa9"},
           {"ARCHSET_RUNS=x", "XARCHSET_RUN=x", "archset_run=x", "ARCHSET_RUN"},
       }) {
    // The first environment has no entry to show in the message.
    EXPECT_EQ(commandLogRun(none), std::nullopt) << (none.empty() ? "" : none[0]);
  }
}

TEST(CommandLogTest, TheFileIsNamedByArchsetLogOrElseByDoscmdLog) {
  const struct {
    std::vector<std::string> environment;
    std::optional<std::string> file;
    std::string_view variable;
  } cases[] = {
      {{"PATH=/bin", "DOSCMD_LOG=/var/log/bbs.log", "DOSCMD_LOG=/other"},
       "/var/log/bbs.log",
       "DOSCMD_LOG"},
      {{"ARCHSET_LOG=/var/log/archset.log"}, "/var/log/archset.log", "ARCHSET_LOG"},
      // ARCHSET_LOG wins, in either order; an empty one is none.
      {{"DOSCMD_LOG=/old", "ARCHSET_LOG=/new"}, "/new", "ARCHSET_LOG"},
      {{"ARCHSET_LOG=/new", "DOSCMD_LOG=/old"}, "/new", "ARCHSET_LOG"},
      {{"ARCHSET_LOG=", "DOSCMD_LOG=/old"}, "/old", "DOSCMD_LOG"},
      {{"DOSCMD_LOG="}, std::nullopt, ""},
      {{"ARCHSET_LOG=", "DOSCMD_LOG="}, std::nullopt, ""},
      {{"DOSCMD_LOGS=/x", "XDOSCMD_LOG=/x", "doscmd_log=/x", "ARCHSET_LOGS=/x", "archset_log=/x"},
       std::nullopt,
       ""},
  };
  // The message shows the first entry, so every row needs at least one.
  for (const auto& c : cases) {
    EXPECT_EQ(commandLogFile(c.environment), c.file) << c.environment[0];
    EXPECT_EQ(commandLogVariable(c.environment), c.variable) << c.environment[0];
  }
}

}  // namespace
}  // namespace doscmd
