#pragma once

#include <string>
#include <string_view>

namespace archset {

// The line that doscmd on Unix, and PKZIP.EXE and PKUNZIP.EXE on Windows,
// append to the status log for each command or run, so that a script reads
// both hosts' logs alike:
//
//   2026-12-25T03:00:00Z 0 DEL "A:\*.ZIP"
//   2026-12-25T03:30:01Z [nightly-4242-1767583801-77] 0 DEL "A:\*.ZIP"
//
// the time it ended (UTC), the identity of the run it belongs to between
// square brackets when there is one, its exit status and its command line,
// fields separated by one blank. A byte of the command line that is not
// printable ASCII is written as \xHH, so that a line never holds a control
// and never breaks.

// The variables of the log: the file it is in, the first of these that is
// set and not empty; and the identity of the run.
inline constexpr std::string_view kLogVariables[] = {"ARCHSET_LOG", "DOSCMD_LOG"};
inline constexpr std::string_view kRunVariable = "ARCHSET_RUN";

// Whether text may stand in a line as a run's identity: 1 to 64 bytes,
// each a letter A-Z or a-z, a digit or one of . _ : -. Any other value of
// the run variable is ignored, never written.
bool isRunIdentity(std::string_view text);

// A time of the UTC calendar.
struct UtcTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The line, its line end included; a `run` that is not a run identity is
// left out.
std::string commandLogLine(const UtcTime& ended, std::string_view run, int status,
                           std::string_view commandLine);

}  // namespace archset
