#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archive/environment_entry.h"

namespace archset {

// The interpreter used when the environment names none: COMMAND.COM in the
// root of the current drive, as the host spells that (platform/host_rules.h):
// "\COMMAND.COM" on DOS and Windows, "/COMMAND.COM" on Unix.
inline constexpr std::string_view kDefaultComspec = "\\COMMAND.COM";
inline constexpr std::string_view kDefaultComspecUnix = "/COMMAND.COM";
std::string_view hostDefaultComspec();

// The path of the command interpreter: the rest of the first entry of
// environment ("NAME=value", in order) that begins with "COMSPEC=" (exactly,
// in capitals, unless names ignore case); fallback when there is none.
std::string interpreterPath(const std::vector<std::string>& environment,
                            NameCase names = hostNameCase(),
                            std::string_view fallback = hostDefaultComspec());

}  // namespace archset
