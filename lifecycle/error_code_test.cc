/*
 * Checks the texts behind the failure codes, the split between short and long report, and the
 * location that failRun attaches to a failure. The list of codes is kept by hand, so a code added
 * to the enum is covered by the tests that walk it only after it is added there too.
 */
#include "lifecycle/error_code.h"

#include <gtest/gtest.h>

#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"

namespace archset {
namespace {

// Every code the program raises, numbered failures first.
constexpr ErrorCode kEveryCode[] = {
    ErrorCode::illegalFunctionCall,
    ErrorCode::overflow,
    ErrorCode::outOfMemory,
    ErrorCode::divisionByZero,
    ErrorCode::outOfStringSpace,
    ErrorCode::deviceFault,
    ErrorCode::fileNotFound,
    ErrorCode::deviceIoError,
    ErrorCode::diskFull,
    ErrorCode::inputPastEndOfFile,
    ErrorCode::tooManyFiles,
    ErrorCode::permissionDenied,
    ErrorCode::diskNotReady,
    ErrorCode::diskMediaError,
    ErrorCode::pathFileAccessError,
    ErrorCode::pathNotFound,
    ErrorCode::redoFromStart,
    ErrorCode::hitAnyKey,
    ErrorCode::inText,
    ErrorCode::moduleText,
    ErrorCode::atAddressText,
    ErrorCode::breakKey,
    ErrorCode::stringSpaceCorrupt,
    ErrorCode::outOfStackSpace,
    ErrorCode::requiresDos,
    ErrorCode::startOutOfMemory,
    ErrorCode::memoryArenaError,
    ErrorCode::farHeapCorrupt,
};

TEST(MessageText, EveryCodeHasAText) {
  for (ErrorCode code : kEveryCode)
    EXPECT_NE(messageText(code), "Unprintable error") << codeValue(code);
}

TEST(MessageText, ANumberedFailureIsLookedUpUnderClass10h) {
  for (ErrorCode code : kEveryCode) {
    if (codeValue(code) >> 8 != 0) continue;
    // Two unprintable codes would be equal as well; the test above rules that out for the listed
    // codes.
    EXPECT_EQ(messageText(code), messageText(static_cast<ErrorCode>(0x1000 | codeValue(code))))
        << codeValue(code);
  }
  EXPECT_EQ(messageText(ErrorCode::fileNotFound), "File not found");
  // The same text in two classes: the numbered failure and the start-up's.
  EXPECT_EQ(messageText(ErrorCode::outOfMemory), messageText(ErrorCode::startOutOfMemory));
  // 0007h lies below 9800h and 9802h does not, so the same words are reported in two forms.
  EXPECT_NE(isShortForm(ErrorCode::outOfMemory), isShortForm(ErrorCode::startOutOfMemory));
}

TEST(MessageText, CodesWithoutATextAreUnprintable) {
  // 9805h and FFFFh lie behind the last entry, 9804h: the search returns end(), which must not be
  // read. The others stop at a larger neighbour, as 00FEh, moved to 10FEh, does at 10FFh.
  for (std::uint16_t code : {0x0001, 0x00FE, 0x1001, 0x8001, 0x9001, 0x9805, 0xFFFF}) {
    EXPECT_EQ(messageText(static_cast<ErrorCode>(code)), "Unprintable error") << code;
  }
}

TEST(ReportForm, OnlyThe98xxhClassIsShort) {
  EXPECT_FALSE(isShortForm(ErrorCode::fileNotFound));
  EXPECT_FALSE(isShortForm(ErrorCode::breakKey));
  EXPECT_FALSE(isShortForm(ErrorCode::outOfStackSpace));
  // 9800h is the limit itself and already short; 9007h above is the highest code of the enum below
  // it.
  EXPECT_TRUE(isShortForm(ErrorCode::requiresDos));
  EXPECT_TRUE(isShortForm(ErrorCode::farHeapCorrupt));
}

TEST(ReportLocation, NamesTheCallersFileAndLine) {
  // The failRun call has to stay on the very next line, or the expected offset is wrong.
  const unsigned line = __LINE__ + 1;
  RunEnd end = runEndOf([] { failRun(ErrorCode::fileNotFound); });
  EXPECT_EQ(end.code, ErrorCode::fileNotFound);
  EXPECT_EQ(end.location.offset, line);
  // The id comes from the file's name, so renaming this file means changing this text.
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
  // The directories are dropped, so the id does not depend on where the sources lie.
  EXPECT_EQ(fileId("/src/lifecycle/run_end.cc"), fileId("run_end.cc"));
  EXPECT_NE(fileId("run_end.cc"), fileId("run_end.h"));
}

}  // namespace
}  // namespace archset
