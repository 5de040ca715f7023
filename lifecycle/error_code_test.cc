#include "lifecycle/error_code.h"

#include <gtest/gtest.h>

#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"

namespace archset {
namespace {

TEST(MessageText, NumberedFailuresAreLookedUpUnderClass10h) {
  struct Case {
    std::uint16_t code;
    std::string_view text;
  } cases[] = {
      {5, "Illegal function call"},
      {7, "Out of memory"},
      {14, "Out of string space"},
      {25, "Device fault"},
      {53, "File not found"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {67, "Too many files"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageText(static_cast<ErrorCode>(c.code)), c.text) << c.code;
    // The same text is stored under 10h itself.
    EXPECT_EQ(messageText(static_cast<ErrorCode>(0x1000 | c.code)), c.text) << c.code;
  }
}

TEST(MessageText, TheOtherClassesAreTakenAsTheyAre) {
  EXPECT_EQ(messageText(ErrorCode::redoFromStart), "Redo from start");
  EXPECT_EQ(messageText(ErrorCode::hitAnyKey), "Hit any key to return to system");
  EXPECT_EQ(messageText(ErrorCode::inText), " in ");
  EXPECT_EQ(messageText(ErrorCode::moduleText), "module ");
  EXPECT_EQ(messageText(ErrorCode::atAddressText), " at address ");
  EXPECT_EQ(messageText(ErrorCode::breakKey), "*Break*");
  EXPECT_EQ(messageText(ErrorCode::stringSpaceCorrupt), "String space corrupt");
  EXPECT_EQ(messageText(ErrorCode::outOfStackSpace), "Out of stack space");
  EXPECT_EQ(messageText(ErrorCode::requiresDos), "Requires DOS 2.10 or later");
  EXPECT_EQ(messageText(ErrorCode::startOutOfMemory), "Out of memory");
  EXPECT_EQ(messageText(ErrorCode::memoryArenaError), "DOS memory-arena error");
  EXPECT_EQ(messageText(ErrorCode::farHeapCorrupt), "Far heap corrupt");
}

TEST(MessageText, CodesWithoutATextAreUnprintable) {
  for (std::uint16_t code : {0x0001, 0x00FE, 0x1001, 0x8001, 0x9001, 0x9805, 0xFFFF}) {
    EXPECT_EQ(messageText(static_cast<ErrorCode>(code)), "Unprintable error") << code;
  }
}

TEST(ReportForm, OnlyThe98xxhClassIsShort) {
  EXPECT_FALSE(isShortForm(ErrorCode::fileNotFound));
  EXPECT_FALSE(isShortForm(ErrorCode::breakKey));
  EXPECT_FALSE(isShortForm(ErrorCode::outOfStackSpace));
  EXPECT_TRUE(isShortForm(ErrorCode::requiresDos));
  EXPECT_TRUE(isShortForm(ErrorCode::farHeapCorrupt));
}

TEST(ReportLocation, NamesTheCallersFileAndLine) {
  const unsigned line = __LINE__ + 1;
  RunEnd end = runEndOf([] { failRun(ErrorCode::fileNotFound); });
  EXPECT_EQ(end.code, ErrorCode::fileNotFound);
  EXPECT_EQ(end.location.offset, line);
  EXPECT_EQ(end.location.segment, fileId("error_code_test.cc"));
}

TEST(ReportLocation, IsFourAndFourUpperCaseHexDigits) {
  EXPECT_EQ((ReportLocation{0x1A2B, 0x01F0}.text()), "1A2B:01F0");
  EXPECT_EQ((ReportLocation{0, 7}.text()), "0000:0007");
  EXPECT_EQ((ReportLocation{0xFFFF, 0xABCD}.text()), "FFFF:ABCD");
}

TEST(ReportLocation, FileIdIsTheCrcOfTheBaseName) {
  // CRC-16/XMODEM check value.
  EXPECT_EQ(fileId("123456789"), 0x31C3);
  EXPECT_EQ(fileId("/src/lifecycle/run_end.cc"), fileId("run_end.cc"));
  EXPECT_NE(fileId("run_end.cc"), fileId("run_end.h"));
}

}  // namespace
}  // namespace archset
