/*
 * Folds only the letters a to z, one byte at a time through the header's constexpr upperAscii, so
 * no locale can change a result.
 */
#include "platform/dos_case.h"

#include <algorithm>

namespace archset {

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& byte : upper)
    byte = upperAscii(byte);
  return upper;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upperAscii(x) == upperAscii(y);
         });
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // The sizes are compared first: with a longer suffix the subtraction would wrap and substr would
  // throw.
  return text.size() >= suffix.size() &&
         equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace archset
