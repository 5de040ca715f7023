/*
 * Converts between UTC seconds and packed DOS date and time words with integer arithmetic alone.
 * Days are counted in years that begin in March, grouped into eras of 400 years or 146097 days, so
 * that the leap day comes last in its year. Going to DOS words rounds and clamps; coming back
 * refuses words that name no real date, which it finds by converting the date to days and back.
 */
#include "zip/dos_time.h"

namespace zip {
namespace {

constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysOf(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  // Division truncates towards zero, so 399 is taken off first to round down: year -1 gives -400 /
  // 400 = -1.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // (153 * m + 2) / 5 is the number of days before month m, counted from March as 0: for April,
  // 155 / 5 = 31.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day;
};

Civil civilOf(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shifted = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
  return Civil{static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  // Rounds down where / would round towards zero: -1 second falls in day -1, which leaves 86399
  // seconds into that day.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

DosStamp dosStampOf(std::int64_t utc, std::int32_t localOffset) {
  // Rounds before the split into days, so that a carry can reach the minute, the day or the year.
  const std::int64_t even = (utc + 1) & ~std::int64_t{1};
  const std::int64_t local = even + localOffset;
  const std::int64_t days = floorDiv(local, kDay);
  const std::int64_t seconds = local - days * kDay;
  const Civil date = civilOf(days);
  // The year has seven bits, 0 to 127 from 1980, so other years must be caught before packing.
  if (date.year < 1980) return DosStamp{0, (1 << 5) | 1};
  if (date.year > 2107) return DosStamp{(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  const auto hour = static_cast<unsigned>(seconds / 3600);
  const auto minute = static_cast<unsigned>(seconds / 60 % 60);
  const auto second = static_cast<unsigned>(seconds % 60);
  return DosStamp{
      static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2)),
      static_cast<std::uint16_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day)};
}

std::optional<std::int64_t> utcOf(DosStamp stamp, std::int32_t localOffset) {
  const unsigned year = 1980 + (stamp.date >> 9), month = (stamp.date >> 5) & 15,
                 day = stamp.date & 31;
  const unsigned hour = stamp.time >> 11, minute = (stamp.time >> 5) & 63,
                 second = (stamp.time & 31) * 2;
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  // A day past the month's end runs into the next month: 30 February 2021 comes back as 2 March,
  // and 2 is not 30.
  const std::int64_t days = daysOf(year, month, day);
  if (civilOf(days).day != day) return std::nullopt;  // 30 February and the like
  return days * kDay + hour * 3600 + minute * 60 + second - localOffset;
}

}  // namespace zip
