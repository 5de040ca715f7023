#pragma once

#include <string>
#include <vector>

namespace archset {

// The interpreter used when the environment names none: COMMAND.COM in the
// root of the current drive.
inline constexpr const char* kDefaultComspec = "/COMMAND.COM";

// How the names of environment entries compare.
enum class NameCase {
  exact,   // DOS, Unix: "COMSPEC" in capitals only
  ignored  // Windows, whose own entry is "ComSpec"
};

// The rule of this host (platform/host_rules.h).
NameCase hostNameCase();

// The path of the command interpreter: the rest of the first entry of
// environment ("NAME=value", in order) that begins with "COMSPEC=" (exactly,
// in capitals, unless names ignore case); kDefaultComspec when there is
// none.
std::string interpreterPath(const std::vector<std::string>& environment,
                            NameCase names = hostNameCase());

}  // namespace archset
