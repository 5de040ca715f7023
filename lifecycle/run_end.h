#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lifecycle/error_code.h"

namespace archset {

// The place of a call, taken at the call of a function whose last parameter
// is `CallSite where = {}`: the braces run the initializers below where the
// call is written (so does `CallSite here{}`; without braces the place is
// this header). std::source_location::current() as a default argument names
// the callee's own declaration with clang 15.
struct CallSite {
  const char* file = __builtin_FILE();
  unsigned line = __builtin_LINE();
};

// Where a failing operation was called, as the report shows it: two groups
// of four upper-case hex digits, "SSSS:OOOO". The segment names the source
// file (fileId of its base name), the offset is the line of the call.
struct ReportLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  static ReportLocation of(const CallSite& where);
  std::string text() const;  // "1A2B:01F0"
};

// The number that stands for a source file in a report: CRC-16/XMODEM of the
// file's base name ("config_file.cc"). tools/where turns a location back
// into file and line.
std::uint16_t fileId(std::string_view path);

// How a run ends. A job that is done returns, and the driver ends the run
// normally. A failure or the break ends it early from wherever it happens:
// failRun and breakRun throw a RunEnd, which unwinds to the driver's entry
// point, the one place that catches it; there the report is written and the
// end sequence runs. No other code catches a RunEnd (it derives from no
// standard exception, so a catch of std::exception does not take it either).
struct RunEnd {
  ErrorCode code = ErrorCode::none;  // none: the normal end
  ReportLocation location;
};

// Ends the run with the fatal report for code, naming the caller's place.
[[noreturn]] void failRun(ErrorCode code, CallSite where = {});

// Ends the run with "*Break*" (Ctrl-C in a keyboard entry).
[[noreturn]] void breakRun();

}  // namespace archset
