/*
 * Tests the conversion to DOS words against fixed cases at both ends of their range, the way back
 * with random times and offsets, and the refusal of words that name no time. Stamps are unpacked
 * or packed here by hand, so the bit layout is checked independently of the code under test.
 */
#include "zip/dos_time.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace zip {
namespace {

using Fields = std::tuple<int, int, int, int, int, int>;  // as Python's date_time

// The year is kept from 1980 and the seconds in units of two, so both are scaled back here.
Fields fieldsOf(DosStamp stamp) {
  return {1980 + (stamp.date >> 9), (stamp.date >> 5) & 15, stamp.date & 31,
          stamp.time >> 11,         (stamp.time >> 5) & 63, (stamp.time & 31) * 2};
}

// An odd second on purpose: the cases built on it expect 58.
constexpr std::int64_t kJuly15th2026 = 1784118897;  // 2026-07-15 12:34:57 UTC

TEST(DosTime, GivesTheLocalTimeAtTheOffsetRoundingOddSecondsUp) {
  struct Case {
    std::int64_t utc;
    std::int32_t offset;
    Fields dos;
  };
  const Case cases[] = {
      {kJuly15th2026, 7200, {2026, 7, 15, 14, 34, 58}},
      {kJuly15th2026 + 1, 7200, {2026, 7, 15, 14, 34, 58}},
      {kJuly15th2026, 0, {2026, 7, 15, 12, 34, 58}},
      {kJuly15th2026, -4 * 3600, {2026, 7, 15, 8, 34, 58}},
      {1798761599, 0, {2027, 1, 1, 0, 0, 0}},     // 2026-12-31 23:59:59 UTC
      {1798757999, 3600, {2027, 1, 1, 0, 0, 0}},  // the same, local, in CET
      {1709208000, -5 * 3600, {2024, 2, 29, 7, 0, 0}},
      {315532799, 0, {1980, 1, 1, 0, 0, 0}},  // 1979-12-31 23:59:59
      {0, 0, {1980, 1, 1, 0, 0, 0}},          // before DOS times: the first
      {-86400 * 365, 3600, {1980, 1, 1, 0, 0, 0}},
      {4354819199, 0, {2107, 12, 31, 23, 59, 58}},  // 2107-12-31 23:59:59: the last
      {4354819200, 0, {2107, 12, 31, 23, 59, 58}},  // after: the last
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fieldsOf(dosStampOf(c.utc, c.offset)), c.dos) << c.utc << " " << c.offset;
  }
}

TEST(DosTime, GoesBackToTheSameUtcTime) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Stays a day away from both ends of the DOS range. Offsets reach 14 hours at most, so the
    // local time is never clamped, which would lose the way back.
    const std::int64_t utc =
        315532800 + 86400 +
        static_cast<std::int64_t>(random() % (4354819200 - 315532800 - 2 * 86400));
    // Quarter hours from -14 to +14 hours: 113 values, 0 to 112, times 900, less 50400.
    const auto offset = static_cast<std::int32_t>(random() % (28 * 4 + 1)) * 900 - 14 * 3600;
    // DOS words cannot hold an odd second, so the rounded time is what comes back.
    const std::int64_t even = (utc + 1) & ~std::int64_t{1};
    ASSERT_EQ(utcOf(dosStampOf(utc, offset), offset), even) << utc << " " << offset;
  }
}

TEST(DosTime, WordsThatNameNoTimeHaveNone) {
  // Takes the seconds as stored, in units of two: 29 stands for 58.
  const auto stamp = [](int y, int m, int d, int h, int mi, int s2) {
    return DosStamp{static_cast<std::uint16_t>((h << 11) | (mi << 5) | s2),
                    static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d)};
  };
  EXPECT_EQ(utcOf(stamp(2024, 2, 29, 23, 59, 29), 0), 1709251198);
  EXPECT_EQ(utcOf(stamp(1980, 1, 1, 0, 0, 0), 3600), 315532800 - 3600);
  // Each stamp has one field out of range. 29 February 2021 and 31 April pass the plain range
  // checks and are caught only by the conversion to days and back.
  for (DosStamp bad :
       {stamp(2020, 0, 1, 0, 0, 0), stamp(2020, 13, 1, 0, 0, 0), stamp(2020, 1, 0, 0, 0, 0),
        stamp(2021, 2, 29, 0, 0, 0), stamp(2020, 4, 31, 0, 0, 0), stamp(2020, 1, 1, 24, 0, 0),
        stamp(2020, 1, 1, 0, 60, 0), stamp(2020, 1, 1, 0, 0, 30)}) {
    EXPECT_EQ(utcOf(bad, 0), std::nullopt) << bad.date << " " << bad.time;
  }
}

}  // namespace
}  // namespace zip
