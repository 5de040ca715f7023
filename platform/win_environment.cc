/*
 * Copies the process environment into UTF-8 strings; each entry in the block ends in a null, and
 * an empty entry ends the block.
 */
#include <windows.h>

#include "platform/environment.h"
#include "platform/win_text.h"

namespace archset {

std::vector<std::string> startEnvironment() {
  std::vector<std::string> entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return entries;
  for (const wchar_t* entry = block; *entry; entry += std::wstring_view(entry).size() + 1) {
    entries.push_back(utf8FromWide(entry));
  }
  ::FreeEnvironmentStringsW(block);
  return entries;
}

}  // namespace archset
