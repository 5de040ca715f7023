#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doscmd {

// The status log that scripts read (its line: platform/command_log_line.h):
// when the environment variable
// ARCHSET_LOG names a file (or, with ARCHSET_LOG unset or empty, its older
// name DOSCMD_LOG), each doscmd run appends one line to it,
//
//   2026-12-25T03:00:00Z 0 DEL "A:\*.ZIP"
//   2026-12-25T03:30:01Z [nightly-4242-1767583801-77] 0 DEL "A:\*.ZIP"
//
// the time it ended (UTC), the identity of the run it belongs to between
// square brackets when ARCHSET_RUN gives one, its exit status (ExitStatus,
// or 128 + n when signal n ended it) and its command line, fields
// separated by one blank. A run identity is 1 to 64 bytes, each a letter
// A-Z or a-z, a digit or one of . _ : -; any other value of ARCHSET_RUN is
// ignored, never written, and the line is the one without it. A byte of
// the command line that is not printable ASCII (a control, a byte of 128
// or more) is written as \xHH, so that a line never holds a control and
// never breaks.

// The log file named by the environment entries ("NAME=value"): the value
// of ARCHSET_LOG, else of DOSCMD_LOG; nullopt when both are unset or empty.
// The first entry of a name counts.
std::optional<std::string> commandLogFile(const std::vector<std::string>& environment);

// The name of the variable whose value commandLogFile gives ("ARCHSET_LOG"
// or "DOSCMD_LOG"), for messages; empty when there is no log.
std::string_view commandLogVariable(const std::vector<std::string>& environment);

// The run identity that ARCHSET_RUN gives; nullopt when it is unset or not
// a run identity.
std::optional<std::string> commandLogRun(const std::vector<std::string>& environment);

// The line for a command, its line end included; with a run identity, the
// line carries it (a run that is not one is left out).
std::string commandLogLine(std::time_t ended, int status, std::string_view commandLine,
                           std::string_view run = {});

}  // namespace doscmd
