#pragma once

#include <string>
#include <string_view>

#include "lifecycle/error_code.h"
#include "lifecycle/run_end.h"

namespace archset {

// The module name set when the program is built, always eight characters
// (padded with blanks, or cut).
std::string moduleName();

// The report of a failure as it is written to standard output: a line end,
// the message, then for the long form " in ", "module ", the module name,
// " at address " and the location, and a closing line end. Line ends are
// CR LF.
std::string reportText(ErrorCode code, ReportLocation location, std::string_view module);

// The long form's report up to its location: a line end, the message,
// " in ", "module ", the module name and " at address ". The signal
// handlers write a fault's report from it (platform/posix_signals.h).
std::string reportLead(ErrorCode code, std::string_view module);

}  // namespace archset
