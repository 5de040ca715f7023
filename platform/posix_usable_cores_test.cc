#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/usable_cores.h"

namespace archset {
namespace {

// The cores the affinity allows, as `taskset` would set them: in a child,
// so that this process keeps its own.
TEST(PosixUsableCores, AreThoseOfTheAffinity) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usableCores(), CPU_COUNT(&all));
  for (int wanted : {1, 2}) {
    if (CPU_COUNT(&all) < wanted) continue;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
          CPU_SET(cpu, &some);
          ++taken;
        }
      }
      if (::sched_setaffinity(0, sizeof some, &some) != 0) ::_exit(2);
      ::_exit(usableCores() == wanted ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wanted << " cores";
  }
}

}  // namespace
}  // namespace archset
