#include "lifecycle/file_failure.h"

#include <array>

namespace archset {
namespace {

using enum ErrorCode;

struct Row {
  FileError error;
  // By FileStep: open for reading, open for writing, reading, writing.
  std::array<ErrorCode, 4> failure;
};

// The one table from the system's file errors to the failures they are
// reported as.
//  - Missing file or path: a missing file is "File not found" only when it
//    is opened to be read; an open to write that finds none means that the
//    path to it is gone.
//  - Access refused by permissions, a folder in the file's place:
//    "Path/File access error".
//  - Another process holds the lock, the file is busy as a running program,
//    locks cannot be had, the disk takes no writes: "Permission denied".
//  - No file handle left, or no room for a new directory entry (a full disk
//    while creating): "Too many files". A full disk while writing is "Disk
//    full", and so is a file grown past the size limit.
//  - No medium in the drive, or no such device: "Disk not ready"; a medium
//    of an unknown type: "Disk-media error".
//  - The drive failing the transfer while storing (write, flush, close of a
//    written file) is its write fault, "Device fault"; anywhere else, and
//    the file system's reports of damaged data, "Device I/O error".
constexpr Row kRows[] = {
    // error: {open to read, open to write, read, write}
    {FileError::notFound, {fileNotFound, pathNotFound, pathFileAccessError, pathFileAccessError}},
    {FileError::pathNotFound,
     {pathNotFound, pathNotFound, pathFileAccessError, pathFileAccessError}},
    {FileError::accessDenied,
     {pathFileAccessError, pathFileAccessError, pathFileAccessError, pathFileAccessError}},
    {FileError::sharingViolation,
     {permissionDenied, permissionDenied, permissionDenied, permissionDenied}},
    {FileError::writeProtected,
     {permissionDenied, permissionDenied, permissionDenied, permissionDenied}},
    {FileError::tooManyFiles,
     {tooManyFiles, tooManyFiles, pathFileAccessError, pathFileAccessError}},
    {FileError::diskFull, {fileNotFound, tooManyFiles, pathFileAccessError, diskFull}},
    {FileError::fileTooLarge, {fileNotFound, pathFileAccessError, pathFileAccessError, diskFull}},
    {FileError::notReady, {diskNotReady, diskNotReady, diskNotReady, diskNotReady}},
    {FileError::unknownMedium, {diskMediaError, diskMediaError, diskMediaError, diskMediaError}},
    {FileError::ioError, {deviceIoError, deviceIoError, deviceIoError, deviceFault}},
    {FileError::damagedData, {deviceIoError, deviceIoError, deviceIoError, deviceIoError}},
};

// Any other error, and a name that is no file: an open to read that fails
// is "File not found", every other step "Path/File access error".
constexpr std::array<ErrorCode, 4> kOtherwise{fileNotFound, pathFileAccessError,
                                              pathFileAccessError, pathFileAccessError};

}  // namespace

ErrorCode errorCodeOf(const FileStatus& status) {
  if (status.ok()) return none;
  const auto column = static_cast<std::size_t>(status.step);
  for (const Row& row : kRows) {
    if (row.error == status.error) return row.failure[column];
  }
  return kOtherwise[column];
}

}  // namespace archset
