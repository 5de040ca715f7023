#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/memory_pages.h"

namespace archset {

std::size_t memoryPageSize() {
#if defined(__x86_64__) || defined(__i386__)
  return 4096;  // the only size x86 has: no need to ask
#else
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
#endif
}

void* takePages(std::size_t size) {
  void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return start == MAP_FAILED ? nullptr : start;
}

void givePagesBack(void* start, std::size_t size) {
  ::munmap(start, size);
#if defined(__GLIBC__)
  // The heap grows by each request and 128 KiB more: more than a few pages
  // given back leave room for.
  ::mallopt(M_TOP_PAD, 0);
#endif
}

}  // namespace archset
