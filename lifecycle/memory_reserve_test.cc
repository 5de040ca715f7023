#include "lifecycle/memory_reserve.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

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

}  // namespace
}  // namespace archset
