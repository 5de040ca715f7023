#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace archset {

// The step of a file's use in which the system reported an error.
enum class FileStep : unsigned char {
  openForReading,  // open, take the shared lock
  openForWriting,  // open or create, take the exclusive lock
  reading,         // read, and close a file opened for reading
  writing,         // write, empty, flush to the disk, close a written file
};

// What the system reported of a failed step on a file, in the terms every
// host can give. What a failure means to the program is its own affair
// (lifecycle/file_failure.h).
enum class FileError : unsigned char {
  none,              // done
  notFound,          // no entry of that name, and none was to be created
  pathNotFound,      // a folder of the path is missing or no folder, or the path is too long
  accessDenied,      // refused by permissions, a folder in the file's place
  sharingViolation,  // another process holds the lock, or the file is busy or cannot be locked
  writeProtected,    // the disk or file system takes no writes
  tooManyFiles,      // no file handle left, in the process or the system
  diskFull,          // no room: for the data, or for a new entry while creating
  fileTooLarge,      // the file would grow past the size allowed to it
  notReady,          // no medium in the drive, or no such device
  unknownMedium,     // a medium of a type the system does not read
  ioError,           // the drive failed the transfer (a write fault while storing)
  damagedData,       // the file system found its data damaged
  notAFile,          // an open found a name that is no file (a FIFO, a device, a socket)
  other,             // anything else
};

// What became of one step on a file: done, or what the system reported and
// in which step.
struct FileStatus {
  FileError error = FileError::none;
  FileStep step = FileStep::openForReading;  // of the failure
  int hostCode = 0;  // the host's own number for the error (errno), for a diagnostic only

  bool ok() const { return error == FileError::none; }
  // An open found no entry of that name.
  bool missing() const { return error == FileError::notFound; }
};

struct FileRead {
  std::size_t count = 0;  // 0 with an ok status: the end of the file
  FileStatus status;
};

struct FileWrite {
  std::size_t written = 0;  // what the file took, also when the write failed
  FileStatus status;
};

// An open file and the lock held on it.
class File {
 public:
  // Releases the file if close() was not called, ignoring any failure.
  virtual ~File() = default;

  // Up to size bytes from the current position.
  virtual FileRead read(char* buffer, std::size_t size) = 0;

  // Every byte at the current position, or a failure. A device that takes
  // fewer bytes than offered fails as a full disk.
  virtual FileWrite write(std::string_view bytes) = 0;

  // Waits until what was written is on the disk, so that a failure of the
  // delayed write shows here.
  virtual FileStatus sync() = 0;

  // Releases the lock and the file, whatever it reports; once only.
  virtual FileStatus close() = 0;
};

enum class FileOpenMode {
  read,           // an existing file, shared lock
  writeExisting,  // an existing file, exclusive lock, then emptied
  writeOrCreate,  // created with normal attributes when missing, else as writeExisting
};

struct FileOpen {
  std::unique_ptr<File> file;  // null when the open failed
  FileStatus status;
};

// The files of the current directory. A lock is never waited for: a file
// that another process has locked fails to open with "Permission denied" at
// once. A file opened for writing is emptied only after its lock is held,
// so a failed open leaves its content alone.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual FileOpen open(std::string_view name, FileOpenMode mode) = 0;

  // The names in the current directory ("." and ".." left out); empty when
  // it cannot be listed.
  virtual std::vector<std::string> currentDirectoryNames() = 0;
};

// The host's file system.
FileSystem& systemFileSystem();

}  // namespace archset
