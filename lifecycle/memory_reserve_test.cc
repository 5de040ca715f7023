#include "lifecycle/memory_reserve.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include <sys/resource.h>

#include "platform/child_process_for_test.h"

namespace archset {
namespace {

// An allocation no host can give.
bool hugeAllocationFails() {
  try {
    volatile char* huge = new char[std::size_t{1} << 60];
    huge[0] = 1;
    delete[] huge;
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

[[noreturn]] void lastResort() {
  std::_Exit(42);
}

// Each failing allocation gives back one piece (a small part of the
// reserve) and throws, so that the exception and the end find room; with the
// reserve gone, the last resort ends the process instead of a throw that
// might find none.
TEST(MemoryReserve, EachFailureGivesBackAPieceThenTheLastResortEnds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process at an allocation this large";
#endif
  ChildEnd end = inChild([] {
    if (!setAsideMemoryReserve(lastResort)) return;
    const unsigned long full = memoryReserveHeld();
    std::string seen = full > 0 ? "held " : "none ";
    unsigned long before = full;
    bool inPieces = true;
    while (before > 0 && hugeAllocationFails()) {
      unsigned long now = memoryReserveHeld();
      if (now >= before || before - now > full / 8) inPieces = false;
      before = now;
    }
    if (before == 0 && inPieces) seen += "pieces ";
    std::fputs(seen.c_str(), stdout);
    std::fflush(stdout);
    hugeAllocationFails();  // ends in lastResort
    std::fputs("thrown", stdout);
  });
  EXPECT_EQ(end.output, "held pieces ");
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 42);
}

TEST(MemoryReserve, ReleaseGivesBackAllThatIsLeft) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process at an allocation this large";
#endif
  ChildEnd end = inChild([] {
    if (!setAsideMemoryReserve(lastResort)) return;
    hugeAllocationFails();
    releaseMemoryReserve();
    if (memoryReserveHeld() == 0) std::fputs("released ", stdout);
    std::fflush(stdout);
    hugeAllocationFails();  // ends in lastResort
    std::fputs("thrown", stdout);
  });
  EXPECT_EQ(end.output, "released ");
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 42);
}

// At the end of a run the reserve is there as it is needed: an allocation
// that fails takes back a piece and tries again, and only when none is left
// does the last resort end the process. Under a real address-space limit,
// the allocation that finds no room gets the room of one piece.
TEST(MemoryReserve, OnDemandAFailedAllocationTakesAPieceAndTriesAgain) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator keeps no address-space limit";
#endif
  ChildEnd end = inChild([] {
    if (!setAsideMemoryReserve(lastResort)) return;
    giveMemoryReserveOnDemand();
    const unsigned long full = memoryReserveHeld();
    static char buffer[256];  // the output needs no allocation under the limit
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    // The process's address space as it is now, to the KiB: no more.
    std::ifstream status("/proc/self/status");
    std::string line;
    unsigned long kib = 0;
    while (std::getline(status, line))
      if (line.starts_with("VmSize:")) kib = std::stoul(line.substr(7));
    const rlimit limit{kib * 1024, RLIM_INFINITY};
    if (kib == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return;
    // Until the heap's own slack is used up, nothing is taken back; then
    // one piece, and the allocation that needed it succeeds.
    for (int i = 0; i < 4096 && memoryReserveHeld() == full; ++i) {
      volatile char* kept = new char[1024];  // written to, so never left out
      kept[0] = 1;
    }
    if (memoryReserveHeld() == full - full / 16) std::fputs("one piece ", stdout);
    std::fflush(stdout);
    hugeAllocationFails();  // takes the rest, then ends in lastResort
    std::fputs("thrown", stdout);
  });
  EXPECT_EQ(end.output, "one piece ");
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 42);
}

}  // namespace
}  // namespace archset
