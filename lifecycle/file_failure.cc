#include "lifecycle/file_failure.h"

#include <array>
#include <cerrno>

namespace archset {
namespace {

using enum ErrorCode;

struct Row {
  int systemError;
  // By FileStep: open for reading, open for writing, reading, writing.
  std::array<ErrorCode, 4> failure;
};

// The one table from system errors to the failures they are reported as.
//  - Missing file or path: a missing file is "File not found" only when it
//    is opened to be read; when it is created, ENOENT means that the
//    directory itself is gone.
//  - Access refused by permissions, a directory in the file's place, a file
//    the system will not let us change: "Path/File access error".
//  - Another process holds the lock (EWOULDBLOCK from a non-waiting lock),
//    the file is busy as a running program, locks cannot be had, the file
//    system is mounted read-only (a write-protected disk): "Permission
//    denied".
//  - No descriptor left, or no room for a new directory entry (ENOSPC or
//    EDQUOT while creating): "Too many files". The same errors while writing
//    are "Disk full", and so is a file grown past the size limit.
//  - No medium in the drive, or no such device: "Disk not ready"; a medium
//    of an unknown type: "Disk-media error".
//  - EIO while storing (write, flush, close of a written file) is the
//    drive's write fault, "Device fault"; EIO anywhere else, and the file
//    system's reports of damaged data, are "Device I/O error".
constexpr Row kRows[] = {
    // error: {open to read, open to write, read, write}
    {ENOENT, {fileNotFound, pathNotFound, pathFileAccessError, pathFileAccessError}},
    {ENOTDIR, {pathNotFound, pathNotFound, pathFileAccessError, pathFileAccessError}},
    {ENAMETOOLONG, {pathNotFound, pathNotFound, pathFileAccessError, pathFileAccessError}},
    {ELOOP, {pathNotFound, pathNotFound, pathFileAccessError, pathFileAccessError}},
    {EACCES, {pathFileAccessError, pathFileAccessError, pathFileAccessError, pathFileAccessError}},
    {EPERM, {pathFileAccessError, pathFileAccessError, pathFileAccessError, pathFileAccessError}},
    {EISDIR, {pathFileAccessError, pathFileAccessError, pathFileAccessError, pathFileAccessError}},
    {EWOULDBLOCK, {permissionDenied, permissionDenied, permissionDenied, permissionDenied}},
    {ETXTBSY, {permissionDenied, permissionDenied, permissionDenied, permissionDenied}},
    {ENOLCK, {permissionDenied, permissionDenied, permissionDenied, permissionDenied}},
    {EROFS, {permissionDenied, permissionDenied, permissionDenied, permissionDenied}},
    {EMFILE, {tooManyFiles, tooManyFiles, pathFileAccessError, pathFileAccessError}},
    {ENFILE, {tooManyFiles, tooManyFiles, pathFileAccessError, pathFileAccessError}},
    {ENOSPC, {fileNotFound, tooManyFiles, pathFileAccessError, diskFull}},
    {EDQUOT, {fileNotFound, tooManyFiles, pathFileAccessError, diskFull}},
    {EFBIG, {fileNotFound, pathFileAccessError, pathFileAccessError, diskFull}},
    {ENOMEDIUM, {diskNotReady, diskNotReady, diskNotReady, diskNotReady}},
    {ENXIO, {diskNotReady, diskNotReady, diskNotReady, diskNotReady}},
    {ENODEV, {diskNotReady, diskNotReady, diskNotReady, diskNotReady}},
    {EMEDIUMTYPE, {diskMediaError, diskMediaError, diskMediaError, diskMediaError}},
    {EIO, {deviceIoError, deviceIoError, deviceIoError, deviceFault}},
    {EREMOTEIO, {deviceIoError, deviceIoError, deviceIoError, deviceIoError}},
    {EUCLEAN, {deviceIoError, deviceIoError, deviceIoError, deviceIoError}},
    {EBADMSG, {deviceIoError, deviceIoError, deviceIoError, deviceIoError}},
};

// Any other error: an open to read that fails is "File not found", every
// other step "Path/File access error".
constexpr std::array<ErrorCode, 4> kOtherwise{fileNotFound, pathFileAccessError,
                                              pathFileAccessError, pathFileAccessError};

}  // namespace

ErrorCode errorCodeOf(const FileStatus& status) {
  if (status.ok()) return none;
  const auto column = static_cast<std::size_t>(status.step);
  if (status.notAFile) return kOtherwise[column];
  for (const Row& row : kRows) {
    if (row.systemError == status.systemError) return row.failure[column];
  }
  return kOtherwise[column];
}

}  // namespace archset
