/*
 * Checks runInOrder both on the calling thread (one worker) and on a pool: the order of results,
 * the window, and the ways a run ends early. The lambdas that make tasks and take results run on
 * the calling thread, so they share their counters without a lock; the work lambdas may run on
 * several threads at once.
 */
#include "zip/ordered_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "zip/blocks_for_test.h"

namespace zip {
namespace {

// Work of uneven cost, so that later tasks often end first; the result is
// the task's number.
std::uint64_t busy(std::uint64_t task) {
  // Task 6 loops 1,200,000 times and task 7 not at all, so 7 tends to be done first and its result
  // has to wait for that of 6.
  std::uint64_t sum = task;
  for (std::uint64_t i = 0; i < (task % 7) * 200000; ++i)
    sum = sum * 6364136223846793005u + 1442695040888963407u;
  // Gives the sum a use, so that the loop is not dropped as dead code; atomic because workers add
  // to it at the same time.
  static std::atomic<std::uint64_t> sink;
  sink += sum;
  return task;
}

struct NoScratch {};

TEST(OrderedPool, ResultsComeInTheOrderOfTheTasksWithinTheWindow) {
  for (int workers : {1, 2, 8}) {
    constexpr std::size_t kWindow = 5;
    std::uint64_t made = 0, mostAhead = 0;
    std::vector<std::uint64_t> taken;
    const bool whole = runInOrder<std::uint64_t, std::uint64_t, NoScratch>(
        workers, kWindow,
        [&](std::uint64_t& task) {
          if (made == 100) return Next::end;
          task = made++;
          // The task just made is counted too, so this is the number made and not yet consumed.
          mostAhead = std::max(mostAhead, made - taken.size());
          return Next::task;
        },
        [](std::uint64_t& task, NoScratch&) { return busy(task); },
        [&](std::uint64_t&& result) {
          taken.push_back(result);
          return true;
        });
    EXPECT_TRUE(whole);
    ASSERT_EQ(taken.size(), 100u) << workers;
    for (std::uint64_t i = 0; i < 100; ++i)
      EXPECT_EQ(taken[i], i) << workers;
    // One worker consumes each result before the next task is made. A pool makes tasks 0 to 4
    // before it takes the first result, so the window is reached exactly, not just kept to.
    EXPECT_EQ(mostAhead, workers < 2 ? 1 : kWindow) << workers;
  }
}

TEST(OrderedPool, AnEndedRunOrAThrowingTaskLeavesNoThread) {
  // Taken before the first run, as the count that each run must come back to.
  const int threads = threadCount();
  enum class End { abort, refuse, throws };
  for (End end : {End::abort, End::refuse, End::throws}) {
    for (int workers : {1, 4}) {
      std::uint64_t made = 0;
      auto run = [&] {
        return runInOrder<std::uint64_t, std::uint64_t, NoScratch>(
            workers, 8,
            [&](std::uint64_t& task) {
              // Next::end is never given here, so a run can stop only in the way under test.
              if (end == End::abort && made == 20) return Next::abort;
              task = made++;
              return Next::task;
            },
            [&](std::uint64_t& task, NoScratch&) {
              // The exception reaches the caller when result 10 is taken. By then a pool has been
              // given tasks up to 17, which must not keep its threads alive.
              if (end == End::throws && task == 10) throw std::runtime_error("task 10");
              return busy(task);
            },
            [&](std::uint64_t&& result) { return !(end == End::refuse && result == 10); });
      };
      if (end == End::throws) {
        EXPECT_THROW(run(), std::runtime_error) << workers;
      } else {
        EXPECT_FALSE(run()) << workers;
      }
      EXPECT_TRUE(threadsComeBackTo(threads)) << workers;
    }
  }
}

}  // namespace
}  // namespace zip
