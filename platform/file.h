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
  writeExisting,  // an existing file, exclusive lock; its content is left as it is
  writeOrCreate,  // created empty with normal attributes when missing, else as writeExisting
};

struct FileOpen {
  std::unique_ptr<File> file;  // null when the open failed
  FileStatus status;
};

// A new version of a file, written beside it under a name that nobody takes
// for the file, while the file itself stays as it is. Held exclusively from
// its creation on.
class FileReplacement {
 public:
  // Removes the new version unless it was committed.
  virtual ~FileReplacement() = default;

  // As File::write.
  virtual FileWrite write(std::string_view bytes) = 0;

  // Waits until what was written is on the disk.
  virtual FileStatus sync() = 0;

  // Puts the synced new version in the file's place in one step and makes
  // that step itself durable: at every moment, whatever ends the program,
  // the name holds the old version or the new one, whole. Gives back the
  // file now under the name, still held exclusively (the new version was
  // locked before it took the name, so the name is never without the
  // lock); the caller then releases the old one. A failure before the
  // new version takes the name removes it and leaves the old one in place;
  // a failure to make that step durable afterwards leaves the new version
  // under the name, and gives back no file. Once only.
  virtual FileOpen commit() = 0;
};

struct FileReplace {
  std::unique_ptr<FileReplacement> replacement;  // null when it could not be made
  FileStatus status;                             // failures in FileStep::openForWriting
};

// The files of the current directory.
//
// Locks: readers share a file, a writer holds it alone. A lock is never
// waited for: a file that another process has locked fails to open with a
// sharing violation at once. A lock belongs to the file under the name at
// the moment the open took it; when an open finds that the file was
// replaced meanwhile, it opens the name again, so what it holds is always
// the file under the name. A writer replaces a file only through
// replace(), which locks the new version before it takes the name: the
// name is locked at every moment of the writer's run, across replacements.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual FileOpen open(std::string_view name, FileOpenMode mode) = 0;

  // A new version of the file name, which the caller holds open for
  // writing: made in the same folder, with the file's permissions (and, as
  // far as the host allows, its owner), empty. New versions that a run
  // ended before it committed them are removed first; they are never the
  // file, and nothing but this takes notice of them.
  virtual FileReplace replace(std::string_view name) = 0;

  // The names in the current directory ("." and ".." left out); empty when
  // it cannot be listed.
  virtual std::vector<std::string> currentDirectoryNames() = 0;
};

// The host's file system.
FileSystem& systemFileSystem();

// Another file system of the host's, which knows nothing of what the first
// has done (its leftovers cleaned, its files replaced): as a new run would
// find it, for each test its own.
std::unique_ptr<FileSystem> newSystemFileSystem();

}  // namespace archset
