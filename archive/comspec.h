#pragma once

#include <string>
#include <vector>

namespace archset {

// The interpreter used when the environment names none: COMMAND.COM in the
// root of the current drive.
inline constexpr const char* kDefaultComspec = "/COMMAND.COM";

// The path of the command interpreter: the rest of the first entry of
// environment ("NAME=value", in order) that begins with exactly "COMSPEC=",
// in capitals; kDefaultComspec when there is none.
std::string interpreterPath(const std::vector<std::string>& environment);

}  // namespace archset
