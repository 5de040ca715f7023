#pragma once

#include <cstdint>

namespace archset {

// The numbered failures that the DOS file services end in, by the number
// the fatal report shows. platform/ stops at this number; the program turns
// it into its own ErrorCode.
enum class DosFailure : std::uint8_t {
  none = 0,
  deviceFault = 25,          // "Device fault": a write fault on the drive
  fileNotFound = 53,         // "File not found"
  deviceIoError = 57,        // "Device I/O error": any other failure of the drive
  diskFull = 61,             // "Disk full"
  tooManyFiles = 67,         // "Too many files"
  permissionDenied = 70,     // "Permission denied": locked, or write-protected
  diskNotReady = 71,         // "Disk not ready"
  diskMediaError = 72,       // "Disk-media error"
  pathFileAccessError = 75,  // "Path/File access error"
  pathNotFound = 76,         // "Path not found"
};

// The step of a file's use in which the system reported an error. The same
// error means different things in different steps (ENOENT while opening to
// read is a missing file, while creating it a missing directory).
enum class FileStep : std::uint8_t {
  openForReading,  // open, take the shared lock
  openForWriting,  // open or create, take the exclusive lock
  reading,         // read, and close a file opened for reading
  writing,         // write, empty, flush to the disk, close a written file
};

// The DOS failure that a system error (an errno value) stands for in a step.
// Never DosFailure::none: an error nobody foresaw still fails the step.
DosFailure dosFailureOf(int systemError, FileStep step);

// The DOS failure for a name that is no file at all (a FIFO, a device, a
// socket) in an open: it cannot be opened for that use, as an open fails for
// a reason nobody foresaw. A directory is EISDIR.
DosFailure dosFailureOfNonFile(FileStep step);

}  // namespace archset
