#include "lifecycle/file_failure.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

using enum FileStep;

FileStatus failedIn(FileStep step, FileError error) {
  return FileStatus{error, step};
}

// The rows that show why the step matters: the same error is a different
// failure when a file is opened to be read, created, read or written.
TEST(FileFailure, TheSameErrorMeansWhatItsStepMakesOfIt) {
  struct Case {
    const char* why;
    FileStatus status;
    ErrorCode code;
  } cases[] = {
      {"a missing file to read", failedIn(openForReading, FileError::notFound),
       ErrorCode::fileNotFound},
      {"a missing directory to create in", failedIn(openForWriting, FileError::pathNotFound),
       ErrorCode::pathNotFound},
      {"a drive that cannot be read", failedIn(reading, FileError::ioError),
       ErrorCode::deviceIoError},
      {"the drive's write fault", failedIn(writing, FileError::ioError), ErrorCode::deviceFault},
      {"no room for a new entry", failedIn(openForWriting, FileError::diskFull),
       ErrorCode::tooManyFiles},
      {"no room for the data", failedIn(writing, FileError::diskFull), ErrorCode::diskFull},
      {"the file grown past the limit", failedIn(writing, FileError::fileTooLarge),
       ErrorCode::diskFull},
      {"a lock held elsewhere", failedIn(openForWriting, FileError::sharingViolation),
       ErrorCode::permissionDenied},
      {"a write-protected disk", failedIn(openForWriting, FileError::writeProtected),
       ErrorCode::permissionDenied},
      {"an error nobody foresaw, opening to read", failedIn(openForReading, FileError::other),
       ErrorCode::fileNotFound},
      {"an error nobody foresaw, writing", failedIn(writing, FileError::other),
       ErrorCode::pathFileAccessError},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorCodeOf(c.status), c.code) << c.why;
}

TEST(FileFailure, ANameThatIsNoFileFailsAsAnErrorNobodyForesaw) {
  for (FileStep step : {openForReading, openForWriting}) {
    FileStatus status = failedIn(step, FileError::notAFile);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(errorCodeOf(status), errorCodeOf(failedIn(step, FileError::other)));
  }
}

// Whatever the system reports, a failed step ends the run with a numbered
// failure in the long form, never with none.
TEST(FileFailure, EveryErrorInEveryStepIsANumberedFailure) {
  for (FileStep step : {openForReading, openForWriting, reading, writing}) {
    for (int error = 1; error <= static_cast<int>(FileError::other); ++error) {
      ErrorCode code = errorCodeOf(failedIn(step, static_cast<FileError>(error)));
      EXPECT_NE(code, ErrorCode::none) << error;
      EXPECT_EQ(codeValue(code) >> 8, 0) << error;
      EXPECT_NE(messageText(code), "Unprintable error") << error;
    }
  }
  EXPECT_EQ(errorCodeOf(FileStatus{}), ErrorCode::none);
}

}  // namespace
}  // namespace archset
