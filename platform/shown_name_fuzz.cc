// Any bytes as a host name: what a message shows of it holds no control
// byte, no C1 or invisible format character and nothing but well-formed
// UTF-8, and a name that is printable UTF-8 is shown as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/shown_name.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The code points of well-formed UTF-8; aborts on anything else.
std::u32string decode(std::string_view text) {
  std::u32string points;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    check(lead < 0x80 || (lead >= 0xc2 && lead <= 0xf4));
    check(at + length <= text.size());
    char32_t point = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
      check((byte(i) & 0xc0) == 0x80);
      point = (point << 6) | (byte(i) & 0x3f);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    check(point >= kSmallest[length] && point <= 0x10ffff && (point < 0xd800 || point > 0xdfff));
    points.push_back(point);
    at += length;
  }
  return points;
}

bool isQuiet(char32_t c) {
  return c >= 0x20 && !(c >= 0x7f && c <= 0x9f) && c != 0x00ad && c != 0x061c && c != 0xfeff &&
         !(c >= 0x200b && c <= 0x200f) && !(c >= 0x2028 && c <= 0x202e) &&
         !(c >= 0x2060 && c <= 0x206f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string shown = archset::printableName(name);
  for (char32_t c : decode(shown))
    check(isQuiet(c));
  // Printable UTF-8 passes unchanged.
  bool plain = true;
  for (unsigned char byte : name)
    plain = plain && byte >= 0x20 && byte < 0x7f;
  if (plain) check(shown == name);
  return 0;
}
