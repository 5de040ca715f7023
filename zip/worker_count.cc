/*
 * Turns the jobs text and the core count into 1 to kMostWorkers workers; the clamped cores stand
 * unless the text is a valid number.
 */
#include "zip/worker_count.h"

#include <algorithm>

namespace zip {

WorkerCount workerCount(std::optional<std::string_view> jobs, int cores) {
  WorkerCount count;
  count.workers = std::clamp(cores, 1, kMostWorkers);
  if (!jobs) return count;
  long value = 0;
  bool digits = !jobs->empty();
  for (char c : *jobs) {
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
    // Capped at 257 after every digit, so that no length of number overflows.
    value = std::min<long>(value * 10 + (c - '0'), kMostWorkers + 1);
  }
  if (!digits || value == 0) {
    count.invalid = true;
    return count;
  }
  count.workers = static_cast<int>(std::min<long>(value, kMostWorkers));
  return count;
}

}  // namespace zip
