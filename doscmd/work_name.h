#pragma once

#include <string_view>

namespace archset {

// The names of the work entries (folders and partial copies) that the
// interpreter stand-in makes beside its targets: the prefix, then six
// characters that make the name unique.
inline constexpr std::string_view kWorkNamePrefix = ".doscmd-";

inline bool isWorkName(std::string_view name) {
  return name.size() == kWorkNamePrefix.size() + 6 && name.starts_with(kWorkNamePrefix);
}

}  // namespace archset
