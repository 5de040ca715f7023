#include "lifecycle/memory_reserve.h"

#include <cstddef>
#include <new>

#include "platform/memory_pages.h"

namespace archset {
namespace {

// Enough for the report, the end sequence and a few exceptions, given back
// a piece at a time, from the end. What runs short is address space (the
// address-space or data limit, or the system's commit limit): the reserve is
// whole pages apart from the heap, counted when taken but never touched, so
// it costs the start no page fault, and a piece given back leaves the heap
// room to grow by as much.
constexpr std::size_t kLeastPieceSize = 16 * 1024;
constexpr std::size_t kPieces = 16;

char* reserve = nullptr;
std::size_t pieceSize = 0;  // whole pages: 16 KiB, or a page where pages are larger
std::size_t piecesHeld = 0;
bool onDemand = false;  // a failed allocation tries again in the piece given back
void (*resort)() = nullptr;

bool giveBackOne() {
  if (piecesHeld == 0) return false;
  --piecesHeld;
  givePagesBack(reserve + piecesHeld * pieceSize, pieceSize);
  return true;
}

void onAllocationFailure() {
  if (giveBackOne()) {
    if (onDemand) return;
    throw std::bad_alloc();
  }
  if (resort) resort();
  throw std::bad_alloc();
}

}  // namespace

bool setAsideMemoryReserve(void (*lastResort)()) {
  if (piecesHeld == 0) {
    const std::size_t page = memoryPageSize();
    pieceSize = (kLeastPieceSize + page - 1) / page * page;
    reserve = static_cast<char*>(takePages(kPieces * pieceSize));
    if (!reserve) return false;
    piecesHeld = kPieces;
  }
  onDemand = false;
  resort = lastResort;
  std::set_new_handler(onAllocationFailure);
  return true;
}

void releaseMemoryReserve() {
  if (piecesHeld == 0) return;
  givePagesBack(reserve, piecesHeld * pieceSize);
  piecesHeld = 0;
}

void giveMemoryReserveOnDemand() {
  onDemand = true;
}

unsigned long memoryReserveHeld() {
  return static_cast<unsigned long>(piecesHeld * pieceSize);
}

}  // namespace archset
