#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace archivers {

// The status log of PKZIP.EXE and PKUNZIP.EXE: the one doscmd keeps on
// Unix, line for line (platform/command_log_line.h), so that a script
// reads both hosts' logs alike. When
// the environment variable ARCHSET_LOG (or, with it unset or empty, its
// older name DOSCMD_LOG) names a file, each run appends one line to it,
//
//   2026-12-25T03:30:04Z 0 PKZIP.EXE -EX "A:\BBSMSG.ZIP" "C:\RG\MSGS\*.*"
//   2026-12-25T03:30:04Z [nightly-1] 4 PKZIP.EXE -EX "A:\BBSMSG.ZIP" "C:\RG\MSGS\*.*"
//
// the time the run ended (UTC), the run identity between square brackets
// when ARCHSET_RUN gives one (1 to 64 bytes, each a letter A-Z or a-z, a
// digit or one of . _ : -; any other value is ignored), the exit status
// and the command line as typed, fields separated by one blank. The
// command line is the program's raw one (GetCommandLineW) in code page
// 437, the bytes archset's values are made of; a byte that is not
// printable ASCII is written as \xHH, so that a line never holds a control
// and never breaks.

// The variable that names the log and its value; nullopt when both are
// unset or empty.
struct CommandLog {
  std::string variable;  // "ARCHSET_LOG" or "DOSCMD_LOG", for messages
  std::wstring file;
};
std::optional<CommandLog> commandLogFromEnvironment();

// The run identity that ARCHSET_RUN gives; "" when it is unset or not a
// run identity.
std::string runIdentityFromEnvironment();

// The command line as the log shows it: code page 437 bytes of the raw line.
std::string loggedCommandLine(std::wstring_view rawCommandLine);

// Appends a line to the log, creating it when it is missing: opened for
// appending only and written with one WriteFile, so that the lines of runs
// at the same time never mix. False when it cannot be opened or the line
// is not written whole.
bool appendLogLine(const std::wstring& file, std::string_view line);

// Appends this run's line when a log is named; a log that cannot be
// written is said on standard error ("PKZIP: the log that ARCHSET_LOG
// names cannot be written"), so that the missing line is never silent.
void logRun(std::string_view program, int status);

}  // namespace archivers
