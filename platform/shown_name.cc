#include "platform/shown_name.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"

namespace archset {
namespace {

bool isControlByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f;
}

// The code point that starts `text` at `at` and its length, when the bytes
// there are one well-formed UTF-8 character (no overlong form, no surrogate,
// nothing above U+10FFFF).
struct Decoded {
  char32_t point;
  std::size_t length;
};

std::optional<Decoded> decodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || at + length > text.size()) return std::nullopt;
  char32_t point = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return std::nullopt;
    point = (point << 6) | (byte(i) & 0x3f);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
    return std::nullopt;
  }
  return Decoded{point, length};
}

// A character that a terminal takes as a command, or that changes how the
// text around it is shown while being invisible itself.
bool isHidden(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;  // C0, DEL, C1
  struct Range {
    char32_t first, last;
  };
  constexpr Range kFormat[] = {
      {0x00ad, 0x00ad},   {0x061c, 0x061c},   {0x0600, 0x0605},   {0x06dd, 0x06dd},
      {0x070f, 0x070f},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},
      {0x2028, 0x202e},   {0x2060, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},
      {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3},
      {0x1d173, 0x1d17a}, {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
  };
  for (const Range& range : kFormat) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::optional<Decoded> decoded = decodeAt(text, at);
    if (!decoded) return false;
    at += decoded->length;
  }
  return true;
}

}  // namespace

std::string printableName(std::string_view name) {
  // Most names are printable ASCII, shown as they are.
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) {
    return std::string(name);
  }
  std::string shown;
  shown.reserve(name.size());
  if (!isValidUtf8(name)) {
    for (char c : name) {
      auto byte = static_cast<unsigned char>(c);
      if (isControlByte(byte)) {
        shown += '?';
      } else if (byte < 0x80) {
        shown += c;
      } else {
        shown += archset::cp437Utf8(byte);
      }
    }
    return shown;
  }
  for (std::size_t at = 0; at < name.size();) {
    Decoded decoded = *decodeAt(name, at);
    if (isHidden(decoded.point)) {
      shown += '?';
    } else {
      shown.append(name.substr(at, decoded.length));
    }
    at += decoded.length;
  }
  return shown;
}

}  // namespace archset
