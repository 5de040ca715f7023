#pragma once

#include <cstddef>

namespace archset {

// Memory as whole pages from the system, apart from the heap. The system
// counts them against the process's limits (address space, data, commit)
// from the moment they are taken, yet no page is touched, so a block held
// for later costs neither a page fault nor a page of memory.

// The system's page size in bytes: every size and start passed here is a
// multiple of it.
std::size_t memoryPageSize();

// size bytes of writable pages, or null when the system refuses them.
void* takePages(std::size_t size);

// Gives back size bytes from start, pages of one block takePages gave. From
// then on the heap takes from the system only what each allocation needs,
// not its usual margin: the room given back goes to the allocations that
// follow.
void givePagesBack(void* start, std::size_t size);

}  // namespace archset
