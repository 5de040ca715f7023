#pragma once

#include <string>
#include <vector>

namespace archset {

// The environment as the process received it at start, entry by entry
// ("NAME=value"), in its order.
std::vector<std::string> startEnvironment();

}  // namespace archset
