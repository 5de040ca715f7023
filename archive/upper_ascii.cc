/*
 * Shifts the bytes a to z down by 32, without consulting the locale.
 */
#include "archive/upper_ascii.h"

namespace archset {

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& byte : upper) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - ('a' - 'A'));
  }
  return upper;
}

}  // namespace archset
