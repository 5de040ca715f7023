#include "lifecycle/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace archset {
namespace {

// Enough for the report, the end sequence and a few exceptions, in pieces
// small enough to come from the heap, where a piece given back is reused at
// once.
constexpr unsigned long kPieceSize = 16 * 1024;
constexpr int kPieces = 16;

void* pieces[kPieces] = {};
int held = 0;
void (*resort)() = nullptr;

bool giveBackOne() {
  if (held == 0) return false;
  std::free(pieces[--held]);
  pieces[held] = nullptr;
  return true;
}

void onAllocationFailure() {
  if (giveBackOne()) throw std::bad_alloc();
  if (resort) resort();
  throw std::bad_alloc();
}

}  // namespace

bool setAsideMemoryReserve(void (*lastResort)()) {
  while (held < kPieces) {
    void* piece = std::malloc(kPieceSize);
    if (!piece) {
      releaseMemoryReserve();
      return false;
    }
    // One byte touched: the first page of the piece is there at once; the
    // system may still have to find the rest when it is used.
    static_cast<volatile char*>(piece)[0] = 0;
    pieces[held++] = piece;
  }
  resort = lastResort;
  std::set_new_handler(onAllocationFailure);
  return true;
}

void releaseMemoryReserve() {
  while (giveBackOne()) {
  }
}

unsigned long memoryReserveHeld() {
  return static_cast<unsigned long>(held) * kPieceSize;
}

}  // namespace archset
