#pragma once

#include <cstdint>
#include <optional>

#include "zip/file_io.h"

namespace zip {

// Times as seconds since 1970-01-01 00:00 UTC, and the DOS words that
// archives keep as local time. The host gives the offset from UTC
// (seconds east) in force at the file's own date; nothing here asks the
// host's clock or zone.

// The DOS words of `utc` at `localOffset`. An odd second is rounded up
// to the next even one first, as Info-ZIP's zip rounds it (23:59:59 on
// 31 December is the next year's first second). Times before 1980 give
// 1 January 1980 00:00:00; those after 2107 the last DOS time.
DosStamp dosStampOf(std::int64_t utc, std::int32_t localOffset);

// The UTC time of DOS words that are local time at `localOffset`;
// nullopt when the words name no time (month 0 or 13, 30 February, hour
// 24...). With an offset of 0 it is the local time itself, from which a
// host finds the offset in force at that date.
std::optional<std::int64_t> utcOf(DosStamp stamp, std::int32_t localOffset);

}  // namespace zip
