/*
 * Converts between Unix seconds and packed DOS stamps in local time, which count two-second steps
 * from 1980.
 */
#include "doscmd/dos_time.h"

#include <time.h>

namespace archset {

zip::DosStamp dosStampOf(std::int64_t seconds) {
  // Rounds an odd second up, as a stamp holds only even ones: 7 becomes 8, 8 stays 8.
  time_t even = static_cast<time_t>((seconds + 1) & ~std::int64_t{1});
  struct tm local {};
  if (!::localtime_r(&even, &local) || local.tm_year < 80) return zip::DosStamp{};
  // The year field has seven bits, so 1980 + 127 = 2107 is the last year; later times become its
  // final even second.
  if (local.tm_year > 207)
    return zip::DosStamp{(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  return zip::DosStamp{
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2)),
      static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                 local.tm_mday)};
}

std::int64_t secondsOf(zip::DosStamp stamp) {
  struct tm local {};
  local.tm_year = (stamp.date >> 9) + 80;
  // The stamp counts months from 1, tm_mon from 0.
  local.tm_mon = ((stamp.date >> 5) & 15) - 1;
  local.tm_mday = stamp.date & 31;
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 63;
  local.tm_sec = (stamp.time & 31) * 2;
  local.tm_isdst = -1;  // whatever is in force at that date
  return static_cast<std::int64_t>(::mktime(&local));
}

}  // namespace archset
