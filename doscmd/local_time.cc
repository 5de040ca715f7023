#include "doscmd/local_time.h"

#include <time.h>

#include "zip/dos_time.h"

namespace archset {

zip::DosStamp localDosStamp(std::int64_t seconds) {
  // The offset in force at the rounded time, so that 23:59:59 before a
  // change of offset takes the offset of the second it rounds to.
  const time_t even = static_cast<time_t>((seconds + 1) & ~std::int64_t{1});
  struct tm local {};
  if (!::localtime_r(&even, &local)) return zip::DosStamp{};
  return zip::dosStampOf(seconds, static_cast<std::int32_t>(local.tm_gmtoff));
}

std::int64_t secondsOfLocal(zip::DosStamp stamp) {
  struct tm local {};
  local.tm_year = (stamp.date >> 9) + 80;
  local.tm_mon = ((stamp.date >> 5) & 15) - 1;
  local.tm_mday = stamp.date & 31;
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 63;
  local.tm_sec = (stamp.time & 31) * 2;
  local.tm_isdst = -1;  // whatever is in force at that date
  return static_cast<std::int64_t>(::mktime(&local));
}

}  // namespace archset
