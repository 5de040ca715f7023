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

}  // namespace archset
