/*
 * Checks workerCount against a table. Where jobs is set it differs from the cores, so the result
 * shows which of the two was taken.
 */
#include "zip/worker_count.h"

#include <gtest/gtest.h>

namespace zip {
namespace {

TEST(WorkerCount, JobsOverridesTheCoresWhenItIsAWholeNumber) {
  struct Case {
    std::optional<std::string_view> jobs;
    int cores;
    int workers;
    bool invalid;
  };
  // "007" is read as decimal, leading zeros and all. The 21-digit number would not fit in 64 bits,
  // yet it is a whole number, so it is capped and not called invalid. The invalid rows all fall
  // back to the 15 cores.
  for (const Case& test : {
           Case{std::nullopt, 15, 15, false},
           Case{std::nullopt, 0, 1, false},  // a host that could not say
           Case{std::nullopt, 4096, kMostWorkers, false},
           Case{"1", 15, 1, false},  // one worker: the same blocks, on one thread
           Case{"2", 15, 2, false},
           Case{"32", 4, 32, false},
           Case{"007", 15, 7, false},
           Case{"100000000000000000000", 15, kMostWorkers, false},
           Case{"0", 15, 15, true},
           Case{"", 15, 15, true},
           Case{"-2", 15, 15, true},
           Case{"+2", 15, 15, true},
           Case{" 2", 15, 15, true},
           Case{"2 ", 15, 15, true},
           Case{"two", 15, 15, true},
           Case{"2.5", 15, 15, true},
       }) {
    WorkerCount count = workerCount(test.jobs, test.cores);
    EXPECT_EQ(count.workers, test.workers) << test.jobs.value_or("(unset)") << ", " << test.cores;
    EXPECT_EQ(count.invalid, test.invalid) << test.jobs.value_or("(unset)");
  }
}

}  // namespace
}  // namespace zip
