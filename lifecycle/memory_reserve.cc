#include "lifecycle/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace archset {
namespace {

// Enough for the report, the end sequence and a few exceptions. It is given
// back a piece at a time, and it stays on the heap, where a piece given back
// is reused at once: the pieces lie end to end in two blocks, each just below
// the size the allocator maps apart (128 KiB), and a block gives back its
// last piece by shrinking in place (its first piece is the smaller one).
//
// What runs short is address space (the address-space or data limit, or the
// system's commit limit), and that is counted when the heap grows, not when
// a page is first used: the reserve touches no page of its own. The
// allocator writes one header in each block, so a few blocks cost a few
// page faults at start, where one for each piece cost sixteen.
constexpr unsigned long kPieceSize = 16 * 1024;
constexpr unsigned long kBlockShortfall = 64;  // keeps a block on the heap
constexpr int kPiecesInBlock = 8;
constexpr int kBlocks = 2;

struct Block {
  void* start = nullptr;
  int pieces = 0;
};

Block blocks[kBlocks] = {};
int blocksHeld = 0;
void (*resort)() = nullptr;

bool giveBackOne() {
  if (blocksHeld == 0) return false;
  Block& block = blocks[blocksHeld - 1];
  if (block.pieces > 1) {
    // Shrinking never moves a block of the heap; were it to, the smaller
    // copy would be held and the old one freed, which gives back as much.
    unsigned long size = (block.pieces - 1) * kPieceSize - kBlockShortfall;
    if (void* smaller = std::realloc(block.start, size)) {
      block.start = smaller;
      --block.pieces;
      return true;
    }
  }
  std::free(block.start);
  block = Block{};
  --blocksHeld;
  return true;
}

void onAllocationFailure() {
  if (giveBackOne()) throw std::bad_alloc();
  if (resort) resort();
  throw std::bad_alloc();
}

}  // namespace

bool setAsideMemoryReserve(void (*lastResort)()) {
  while (blocksHeld < kBlocks) {
    void* start = std::malloc(kPiecesInBlock * kPieceSize - kBlockShortfall);
    if (!start) {
      releaseMemoryReserve();
      return false;
    }
    blocks[blocksHeld++] = Block{start, kPiecesInBlock};
  }
  resort = lastResort;
  std::set_new_handler(onAllocationFailure);
  return true;
}

void releaseMemoryReserve() {
  while (blocksHeld > 0) {
    std::free(blocks[blocksHeld - 1].start);
    blocks[--blocksHeld] = Block{};
  }
}

unsigned long memoryReserveHeld() {
  unsigned long pieces = 0;
  for (int i = 0; i < blocksHeld; ++i)
    pieces += static_cast<unsigned long>(blocks[i].pieces);
  return pieces * kPieceSize - static_cast<unsigned long>(blocksHeld) * kBlockShortfall;
}

}  // namespace archset
