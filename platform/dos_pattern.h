#pragma once

#include <string_view>

namespace archset {

// Whether a name holds the wildcards `*` or `?`.
bool hasWildcards(std::string_view name);

// Matches a host name against a DOS file pattern, ignoring ASCII case.
// Both are split into a base and an extension at their LAST dot (no dot:
// the extension is empty), and the two parts are matched separately, as
// DOS matches the 8 and 3 characters of its names:
//  - `*` matches any run of characters, the empty one included;
//  - `?` matches one character, or nothing where only wildcards follow it
//    in its part (`A?.TXT` matches `A.TXT` and `AB.TXT`);
//  - a pattern without a dot asks for an empty extension.
// So `*.ZIP` matches `a.zip`, not `a.zip.bak`, and `*.*` matches every
// name, those without a dot included.
bool matchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace archset
