#pragma once

#include <string>
#include <string_view>

namespace archset {

// A copy of text with the letters a to z (bytes 97 to 122) in capitals;
// every other byte, 128 to 255 included, unchanged.
std::string upperAscii(std::string_view text);

}  // namespace archset
