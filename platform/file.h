#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_failure.h"

namespace archset {

// What became of one step on a file: done, or the DOS failure that the
// system's error maps to (platform/dos_failure.h).
struct FileStatus {
  DosFailure failure = DosFailure::none;
  bool missing = false;  // an open found no entry of that name (ENOENT)

  bool ok() const { return failure == DosFailure::none; }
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
