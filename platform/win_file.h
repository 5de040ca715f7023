#pragma once

#include "platform/file.h"

namespace archset {

// The host-neutral error of a Windows error code (GetLastError), which is
// DOS's own number where DOS had one.
FileError fileErrorOfWindows(unsigned long error);

// Files through CreateFileW, ReadFile, WriteFile, SetEndOfFile,
// FlushFileBuffers and CloseHandle; names are UTF-8, relative to the
// current directory, found ignoring case as the file system does. The
// locks are share modes: a reader shares the file with other readers only
// (FILE_SHARE_READ), a writer with nobody. No handle is inherited by a
// command started meanwhile.
class WinFileSystem final : public FileSystem {
 public:
  FileOpen open(std::string_view name, FileOpenMode mode) override;
  std::vector<std::string> currentDirectoryNames() override;
};

}  // namespace archset
