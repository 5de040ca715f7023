#include "doscmd/local_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

namespace archset {
namespace {

// Runs with the zone set, then puts the one before back.
class InZone {
 public:
  explicit InZone(const char* zone) {
    const char* was = ::getenv("TZ");
    if (was) was_ = was;
    had_ = was != nullptr;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~InZone() {
    if (had_) {
      ::setenv("TZ", was_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string was_;
  bool had_ = false;
};

TEST(DosTime, KeepsLocalTimeAtTheFilesOwnDate) {
  InZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    std::int64_t seconds;
    zip::DosStamp stamp;
  };
  const Case cases[] = {
      // 2024-07-01 12:00:00 UTC is 14:00 in summer time.
      {1719835200, {(14 << 11), ((2024 - 1980) << 9) | (7 << 5) | 1}},
      // 2024-01-15 12:00:00 UTC is 13:00 in winter.
      {1705320000, {(13 << 11), ((2024 - 1980) << 9) | (1 << 5) | 15}},
      // An odd second rounds up to the next even one.
      {1705320001, {(13 << 11) | 1, ((2024 - 1980) << 9) | (1 << 5) | 15}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localDosStamp(c.seconds), c.stamp) << c.seconds;
    EXPECT_EQ(secondsOfLocal(c.stamp), (c.seconds + 1) & ~std::int64_t{1}) << c.seconds;
  }
  // Before DOS's first day: that day.
  EXPECT_EQ(localDosStamp(0), zip::DosStamp{});
}

}  // namespace
}  // namespace archset
