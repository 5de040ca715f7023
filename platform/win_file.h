#pragma once

#include <set>
#include <string>

#include "platform/file.h"

namespace archset {

// The host-neutral error of a Windows error code (GetLastError), which is
// DOS's own number where DOS had one.
FileError fileErrorOfWindows(unsigned long error);

// Files through CreateFileW, ReadFile, WriteFile, SetEndOfFile,
// FlushFileBuffers and CloseHandle; names are UTF-8, relative to the
// current directory, found ignoring case as the file system does. The
// locks are share modes: a reader shares the file with other readers only
// (FILE_SHARE_READ), a writer with nobody but a rename over the file
// (FILE_SHARE_DELETE), which its own replacement needs. No handle is
// inherited by a command started meanwhile.
//
// A replacement of NAME is made as .NAME.XXXXXX beside it, held as a
// writer holds a file from its creation, written, flushed
// (FlushFileBuffers) and moved over the file (MoveFileExW,
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH); its open handle
// keeps the name held.
class WinFileSystem final : public FileSystem {
 public:
  FileOpen open(std::string_view name, FileOpenMode mode) override;
  // Removes the leftovers of a file's killed replacements at the first
  // replacement of that file only.
  FileReplace replace(std::string_view name) override;
  std::vector<std::string> currentDirectoryNames() override;

 private:
  std::set<std::string> cleaned_;
};

// For the handlers that end the process (no allocation): removes the new
// version that a replacement is writing, if any.
void removeReplacementAtOnce();

}  // namespace archset
