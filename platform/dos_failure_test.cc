/*
 * Pins the mapping from system errors to DOS failures as a table: each row holds one errno value
 * and the failure expected in each of the four steps of a file's use. A single loop puts every row
 * through dosFailureOf once per step. Rows with four equal entries are errors that mean the same
 * wherever they occur; in the others the step decides.
 */
#include "platform/dos_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace archset {
namespace {

using enum DosFailure;

TEST(DosFailure, EverySystemErrorMapsByTheStepItHappenedIn) {
  struct Case {
    // 0 is among the values too: even that must give a failure and not none, fileNotFound when
    // opening to read and pathFileAccessError in the other steps.
    int error;
    // Printed when a check fails, because the numbers behind the errno macros differ between
    // systems.
    const char* name;
    // One column per step, in the order of FileStep. ENOSPC reads across as fileNotFound,
    // tooManyFiles, pathFileAccessError, diskFull: it is a full disk only while writing.
    DosFailure openRead, openWrite, read, write;
  } cases[] = {
      {ENOENT, "ENOENT", fileNotFound, pathNotFound, pathFileAccessError, pathFileAccessError},
      {ENOTDIR, "ENOTDIR", pathNotFound, pathNotFound, pathFileAccessError, pathFileAccessError},
      {ENAMETOOLONG, "ENAMETOOLONG", pathNotFound, pathNotFound, pathFileAccessError,
       pathFileAccessError},
      {ELOOP, "ELOOP", pathNotFound, pathNotFound, pathFileAccessError, pathFileAccessError},
      {EACCES, "EACCES", pathFileAccessError, pathFileAccessError, pathFileAccessError,
       pathFileAccessError},
      {EPERM, "EPERM", pathFileAccessError, pathFileAccessError, pathFileAccessError,
       pathFileAccessError},
      {EISDIR, "EISDIR", pathFileAccessError, pathFileAccessError, pathFileAccessError,
       pathFileAccessError},
      {EWOULDBLOCK, "EWOULDBLOCK", permissionDenied, permissionDenied, permissionDenied,
       permissionDenied},
      {ETXTBSY, "ETXTBSY", permissionDenied, permissionDenied, permissionDenied, permissionDenied},
      {ENOLCK, "ENOLCK", permissionDenied, permissionDenied, permissionDenied, permissionDenied},
      {EROFS, "EROFS", permissionDenied, permissionDenied, permissionDenied, permissionDenied},
      {EMFILE, "EMFILE", tooManyFiles, tooManyFiles, pathFileAccessError, pathFileAccessError},
      {ENFILE, "ENFILE", tooManyFiles, tooManyFiles, pathFileAccessError, pathFileAccessError},
      {ENOSPC, "ENOSPC", fileNotFound, tooManyFiles, pathFileAccessError, diskFull},
      {EDQUOT, "EDQUOT", fileNotFound, tooManyFiles, pathFileAccessError, diskFull},
      {EFBIG, "EFBIG", fileNotFound, pathFileAccessError, pathFileAccessError, diskFull},
      {ENOMEDIUM, "ENOMEDIUM", diskNotReady, diskNotReady, diskNotReady, diskNotReady},
      {ENXIO, "ENXIO", diskNotReady, diskNotReady, diskNotReady, diskNotReady},
      {ENODEV, "ENODEV", diskNotReady, diskNotReady, diskNotReady, diskNotReady},
      {EMEDIUMTYPE, "EMEDIUMTYPE", diskMediaError, diskMediaError, diskMediaError, diskMediaError},
      {EIO, "EIO", deviceIoError, deviceIoError, deviceIoError, deviceFault},
      {EREMOTEIO, "EREMOTEIO", deviceIoError, deviceIoError, deviceIoError, deviceIoError},
      {EUCLEAN, "EUCLEAN", deviceIoError, deviceIoError, deviceIoError, deviceIoError},
      {EBADMSG, "EBADMSG", deviceIoError, deviceIoError, deviceIoError, deviceIoError},
      // Errors nobody foresaw.
      {EINVAL, "EINVAL", fileNotFound, pathFileAccessError, pathFileAccessError,
       pathFileAccessError},
      {0, "0", fileNotFound, pathFileAccessError, pathFileAccessError, pathFileAccessError},
  };
  // EXPECT and not ASSERT inside, so that one wrong entry does not hide those after it.
  for (const Case& c : cases) {
    EXPECT_EQ(dosFailureOf(c.error, FileStep::openForReading), c.openRead) << c.name;
    EXPECT_EQ(dosFailureOf(c.error, FileStep::openForWriting), c.openWrite) << c.name;
    EXPECT_EQ(dosFailureOf(c.error, FileStep::reading), c.read) << c.name;
    // EIO differs in this step alone: deviceFault here, deviceIoError in the other three.
    EXPECT_EQ(dosFailureOf(c.error, FileStep::writing), c.write) << c.name;
  }
}

}  // namespace
}  // namespace archset
