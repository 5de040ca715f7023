#pragma once

#include <string>
#include <vector>

#include "archive/environment_entry.h"

namespace archset {

// The interpreter used when the environment names none: COMMAND.COM in the
// root of the current drive.
inline constexpr const char* kDefaultComspec = "/COMMAND.COM";

// The path of the command interpreter: the rest of the first entry of
// environment ("NAME=value", in order) that begins with "COMSPEC=" (exactly,
// in capitals, unless names ignore case); kDefaultComspec when there is
// none.
std::string interpreterPath(const std::vector<std::string>& environment,
                            NameCase names = hostNameCase());

}  // namespace archset
