#pragma once

#include "platform/file.h"

namespace archset {

// The host-neutral name of an errno a file call returned; FileError::other
// for one no row names.
FileError fileErrorOf(int systemError);

// Files through open(2), flock(2), read(2), write(2), ftruncate(2),
// fsync(2) and close(2); names relative to the current directory. Every
// descriptor is close-on-exec, so a command started meanwhile neither
// inherits the file nor keeps its lock.
class PosixFileSystem final : public FileSystem {
 public:
  FileOpen open(std::string_view name, FileOpenMode mode) override;
  std::vector<std::string> currentDirectoryNames() override;
};

}  // namespace archset
