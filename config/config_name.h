#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archset {

// The configuration file, by the name the program opens it with, in the
// current directory.
inline constexpr std::string_view kConfigFileName = "rgarch.cfg";

// The entry among names that is name in another letter case (ASCII letters
// only), such as "RGARCH.CFG" for "rgarch.cfg": where the file system tells
// upper from lower case, this is how a copy made under the other name is
// found. name itself is not a variant of itself. When several entries
// match, the first in byte order is taken; nullopt when none does.
std::optional<std::string> caseVariantOf(std::string_view name,
                                         const std::vector<std::string>& names);

}  // namespace archset
