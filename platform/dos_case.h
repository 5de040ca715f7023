#pragma once

#include <string>
#include <string_view>

namespace archset {

// Letter case as DOS knows it, for names and for the text handed to it:
// only the letters a to z (bytes 97 to 122) have capitals; every other
// byte, 128 to 255 included, is its own and must be equal.

// c in capitals when it is a to z, else c.
constexpr char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// A copy of text with the letters a to z in capitals.
std::string upperAscii(std::string_view text);

// Whether a and b are the same but for the case of a to z.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// Whether text ends in suffix but for the case of a to z.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix);

}  // namespace archset
