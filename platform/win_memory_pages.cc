#include <windows.h>

#include "platform/memory_pages.h"

namespace archset {

std::size_t memoryPageSize() {
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwPageSize;
}

void* takePages(std::size_t size) {
  return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// What runs short on Windows is the commit charge: decommitted pages give
// it back (their addresses stay reserved, which a 64-bit process does not
// miss). The heap commits only what it needs anyway.
void givePagesBack(void* start, std::size_t size) {
  ::VirtualFree(start, size, MEM_DECOMMIT);
}

}  // namespace archset
