#pragma once

#include <optional>
#include <string_view>

namespace zip {

// No run uses more workers than this, whatever it is told.
inline constexpr int kMostWorkers = 256;

// The number of workers the engine runs on: the value of ARCHSET_JOBS
// (`jobs`; nullopt when it is not set) when it is a whole number from 1
// on (at most kMostWorkers), else `cores`, the cores the process may run
// on (its CPU affinity), at least 1. A value that is not such a number is
// not taken: invalid says so, for the caller to report.
struct WorkerCount {
  int workers = 1;
  bool invalid = false;
};
WorkerCount workerCount(std::optional<std::string_view> jobs, int cores);

}  // namespace zip
