#pragma once

#include <string>
#include <string_view>

namespace archset {

// Appends one line to a log file, creating it (mode 0666 less the umask)
// when it is missing: in one write(2) to a file opened with O_APPEND, so
// that the lines of several programs appending at once never interleave.
// False when the file cannot be opened or the line is not written whole.
bool appendLogLine(const std::string& file, std::string_view line);

// Says on standard error that the log the environment variable `variable`
// names could not be written, so that the missing line is never a silent
// one.
void reportLogFailure(std::string_view variable);

}  // namespace archset
