/*
 * Pins the exact text of failure reports, blanks and line ends included, and the fixed width of
 * the module name.
 */
#include "driver/fatal_report.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(ReportText, LongFormNamesModuleAndLocation) {
  // The seven letters of ARCHSET are padded to eight, which gives two blanks before "at"; 0x01F0
  // keeps its leading zero.
  EXPECT_EQ(reportText(ErrorCode::fileNotFound, {0x1A2B, 0x01F0}, "ARCHSET "),
            "\r\nFile not found in module ARCHSET  at address 1A2B:01F0\r\n");
  EXPECT_EQ(reportText(ErrorCode::outOfStackSpace, {0, 1}, "MODULE_8"),
            "\r\nOut of stack space in module MODULE_8 at address 0000:0001\r\n");
}

TEST(ReportText, TheLeadIsTheLongFormUpToTheLocation) {
  for (ErrorCode code : {ErrorCode::divisionByZero, ErrorCode::overflow, ErrorCode::diskFull}) {
    const std::string lead = reportLead(code, "ARCHSET ");
    EXPECT_EQ(reportText(code, {0xBEEF, 0x0042}, "ARCHSET "), lead + "BEEF:0042\r\n");
  }
  EXPECT_EQ(reportLead(ErrorCode::divisionByZero, "ARCHSET "),
            "\r\nDivision by zero in module ARCHSET  at address ");
}

TEST(ReportText, ShortFormIsTheMessageBetweenTwoLineEnds) {
  // A location is passed but must not appear.
  EXPECT_EQ(reportText(ErrorCode::requiresDos, {1, 2}, "ARCHSET "),
            "\r\nRequires DOS 2.10 or later\r\n");
  EXPECT_EQ(reportText(ErrorCode::startOutOfMemory, {1, 2}, "ARCHSET "), "\r\nOut of memory\r\n");
}

TEST(ModuleName, IsAlwaysEightCharacters) {
  EXPECT_EQ(moduleName().size(), 8u);
  // Holds for a build whose module name starts with ARCHSET, as the default does.
  EXPECT_EQ(moduleName().substr(0, 7), "ARCHSET");
}

}  // namespace
}  // namespace archset
