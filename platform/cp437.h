#pragma once

#include <optional>
#include <string_view>

namespace archset {

// The glyph that the PC text screen shows for a byte of code page 437, as a
// Unicode code point: control codes show as their glyphs (01 is U+263A), 00
// as a blank.
char32_t cp437CodePoint(unsigned char byte);

// The same glyph in UTF-8, as the terminal takes it (1 to 3 bytes).
std::string_view cp437Utf8(unsigned char byte);

// The byte whose glyph is the code point, or nullopt when code page 437
// has none. U+0020 is the blank 20, never 00.
std::optional<unsigned char> cp437Byte(char32_t point);

}  // namespace archset
