/*
 * Runs a table of DosFailure values through errorCodeOf and compares the message text of each
 * resulting code, so a swapped mapping shows up as the wrong text.
 */
#include "config/file_error_code.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(FileErrorCode, EachDosFailureIsReportedWithItsMessage) {
  const std::pair<DosFailure, std::string_view> cases[] = {
      {DosFailure::deviceFault, "Device fault"},
      {DosFailure::fileNotFound, "File not found"},
      {DosFailure::deviceIoError, "Device I/O error"},
      {DosFailure::diskFull, "Disk full"},
      {DosFailure::tooManyFiles, "Too many files"},
      {DosFailure::permissionDenied, "Permission denied"},
      {DosFailure::diskNotReady, "Disk not ready"},
      {DosFailure::diskMediaError, "Disk-media error"},
      {DosFailure::pathFileAccessError, "Path/File access error"},
      {DosFailure::pathNotFound, "Path not found"},
      // A step that failed without a number must still fail the run.
      {DosFailure::none, "Path/File access error"},
  };
  for (auto [failure, text] : cases) {
    ErrorCode code = errorCodeOf(failure);
    // The loop goes on after a mismatch, and the number streamed here tells which row it was; the
    // ErrorCode itself is not compared, just its text.
    EXPECT_EQ(messageText(code), text) << int(failure);
    EXPECT_FALSE(isShortForm(code));
  }
}

}  // namespace
}  // namespace archset
