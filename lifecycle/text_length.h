#pragma once

#include <cstddef>

namespace archset {

// The longest text the program holds. A text that would grow past it ends
// the run with "Illegal function call".
inline constexpr std::size_t kMaxTextLength = 32767;

}  // namespace archset
