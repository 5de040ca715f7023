#include <windows.h>

#include <gtest/gtest.h>

#include <bit>

#include "platform/usable_cores.h"

namespace archset {
namespace {

TEST(WinUsableCores, AreThoseOfTheAffinity) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
  EXPECT_EQ(usableCores(), std::popcount(static_cast<unsigned long long>(process)));
  // Down to its lowest core, as `start /affinity 1` would start it, then
  // back.
  const DWORD_PTR lowest = process & (~process + 1);
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), lowest));
  EXPECT_EQ(usableCores(), 1);
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), process));
}

}  // namespace
}  // namespace archset
