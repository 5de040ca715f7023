#pragma once

#include <cstdint>

#include "zip/file_io.h"

namespace archset {

// DOS times on this host: local time at the file's own date, through the
// host's time zone; the DOS words themselves are the ZIP library's
// (zip/dos_time.h).

// A time of last change (seconds since the epoch) as DOS keeps it: local
// time at that date, in steps of two seconds, an odd second rounded up
// (as Info-ZIP rounds it). Times before 1980 are 1 January 1980, those
// after 2107 its last day.
zip::DosStamp localDosStamp(std::int64_t seconds);

// The seconds since the epoch of a DOS date and time, read as local time
// at that date; fields out of range are carried over (a day 0 is the last
// of the month before).
std::int64_t secondsOfLocal(zip::DosStamp stamp);

}  // namespace archset
