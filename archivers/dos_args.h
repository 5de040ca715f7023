#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace archivers {

// One argument of a command line.
struct Argument {
  std::string text;     // its bytes, the double quotes removed
  bool quoted = false;  // it began inside double quotes: data, never an option

  bool operator==(const Argument&) const = default;
};

// Splits a raw command line as DOS programs read theirs: spaces and tabs
// separate arguments, a double quote opens or closes a part in which they
// do not (the quotes themselves are dropped, one left open runs to the end)
// and `""` is an empty argument. A backslash is an ordinary byte, so
// `"C:\RG\"` is the one argument `C:\RG\`.
std::vector<Argument> splitArguments(std::string_view line);

// The arguments after the program's own name, which the raw line of a
// Windows program begins with (quoted or not).
std::vector<Argument> programArguments(std::string_view line);

// Whether `argument` is an option: `-` first, outside quotes.
bool isOption(const Argument& argument);

}  // namespace archivers
