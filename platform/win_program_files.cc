/*
 * Tells whether a path names an existing entry that is no folder; unreadable attributes count as
 * not there.
 */
#include "platform/win_program_files.h"

#include <windows.h>

#include "platform/win_text.h"

namespace archset {

bool WinProgramFiles::isFile(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace archset
