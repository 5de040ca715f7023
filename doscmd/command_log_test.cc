/*
 * Checks the exact bytes of a log line and which environment entry names the log file.
 */
#include "doscmd/command_log.h"

#include <gtest/gtest.h>

namespace doscmd {
namespace {

using namespace std::literals;

TEST(CommandLogTest, OneLineOfTimeStatusAndTheCommandWithNoControlInIt) {
  // The line is a string_view so that the case with a NUL inside keeps its full length. The case
  // with status 143, which is 128 + 15, has an empty command and still ends in the separating
  // blank.
  const struct {
    std::time_t ended;
    int status;
    std::string_view line;
    const char* logged;
  } cases[] = {
      {0, 0, "DEL \"A:\\*.ZIP\"", "1970-01-01T00:00:00Z 0 DEL \"A:\\*.ZIP\"\n"},
      {1798167600, 4, "PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\"",
       "2026-12-25T03:00:00Z 4 PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\"\n"},
      {1798167600, 143, "", "2026-12-25T03:00:00Z 143 \n"},
      // A line break, an escape sequence, DEL and bytes of 128 and more.
      {1798167600, 2, "MD \"C:\\A\r\nB\x1b[2J\x7f\x9b\xff\0\""sv,
       "2026-12-25T03:00:00Z 2 MD \"C:\\A\\x0D\\x0AB\\x1B[2J\\x7F\\x9B\\xFF\\x00\"\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(commandLogLine(c.ended, c.status, c.line), c.logged) << c.logged;
}

TEST(CommandLogTest, TheFileIsNamedByDoscmdLog) {
  // With two entries of the same name the first one is used.
  EXPECT_EQ(commandLogFile({"PATH=/bin", "DOSCMD_LOG=/var/log/bbs.log", "DOSCMD_LOG=/other"}),
            "/var/log/bbs.log");
  EXPECT_EQ(commandLogFile({"DOSCMD_LOG="}), std::nullopt);
  // The name must match in full up to the equals sign, from the entry's first byte and in the same
  // letter case.
  EXPECT_EQ(commandLogFile({"DOSCMD_LOGS=/x", "XDOSCMD_LOG=/x", "doscmd_log=/x"}), std::nullopt);
}

}  // namespace
}  // namespace doscmd
