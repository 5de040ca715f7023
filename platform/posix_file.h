#pragma once

#include <set>
#include <string>

#include "platform/file.h"

namespace archset {

// The host-neutral name of an errno a file call returned; FileError::other
// for one no row names.
FileError fileErrorOf(int systemError);

// Files through open(2), flock(2), read(2), write(2), fsync(2), rename(2)
// and close(2); names relative to the current directory. Every descriptor
// is close-on-exec, so a command started meanwhile neither inherits the
// file nor keeps its lock.
//
// A replacement of NAME is made as .NAME.XXXXXX in the folder of the file
// (of the file a link named NAME leads to, so that the link stays), locked,
// given the old file's mode (and owner, as root), written, fsync'ed,
// renamed over the file, and the folder fsync'ed.
class PosixFileSystem final : public FileSystem {
 public:
  FileOpen open(std::string_view name, FileOpenMode mode) override;
  // Removes the leftovers of a file's killed replacements at the first
  // replacement of that file only.
  FileReplace replace(std::string_view name) override;
  std::vector<std::string> currentDirectoryNames() override;

 private:
  std::set<std::string> cleaned_;   // folder (device:inode) and name of each file cleaned
  std::set<std::string> replaced_;  // each path replaced, its file cleaned
};

// For a signal handler that ends the process: removes the new version that
// a replacement is writing, if any (async-signal-safe). Once it has taken
// the name there is none.
void removeReplacementFromSignal();

}  // namespace archset
