#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doscmd {

// The status log that scripts read: when the environment variable
// DOSCMD_LOG names a file, each doscmd run appends one line to it,
//
//   2026-12-25T03:00:00Z 0 DEL "A:\*.ZIP"
//
// the time it ended (UTC), its exit status (ExitStatus, or 128 + n when
// signal n ended it) and its command line, fields separated by one blank.
// A byte of the command line that is not printable ASCII (a control, a
// byte of 128 or more) is written as \xHH, so that a line never holds a
// control and never breaks.

// The log file named by the environment entries ("NAME=value"); nullopt
// when DOSCMD_LOG is unset or empty.
std::optional<std::string> commandLogFile(const std::vector<std::string>& environment);

// The line for a command, its line end included.
std::string commandLogLine(std::time_t ended, int status, std::string_view commandLine);

}  // namespace doscmd
