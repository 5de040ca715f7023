#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace archset {

// The one text value of a finished entry line, or nullopt when the line is
// to be asked again ("Redo from start"):
// - leading blanks (space, tab, line feed) are skipped; nothing left is the
//   empty value;
// - a value that starts with a double quote runs to the next double quote,
//   or to the end of the line; blanks and commas inside belong to it; after
//   the closing quote only blanks may follow;
// - any other value is the rest of the line without its trailing spaces,
//   and must hold no comma; a double quote inside it is an ordinary byte.
// The value keeps the exact bytes typed.
std::optional<std::string> parseField(std::string_view line);

}  // namespace archset
