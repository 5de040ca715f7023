#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace doscmd {

// DOS compares names ignoring the case of the letters a to z only; every
// other byte must be equal.
inline char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = upperAscii(c);
  return upper;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upperAscii(x) == upperAscii(y);
         });
}

inline bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace doscmd
