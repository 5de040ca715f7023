/*
 * Sorts an entry's name into file, folder or refused, and for a file gives the last part alone,
 * without the folders before it. The whole name is tested first, then its parts, and last the
 * rules that concern only a file's own name.
 */
#include "zip/entry_name.h"

#include <array>

#include "platform/dos_case.h"

namespace zip {
namespace {

// Looks only at what stands before the first dot, without trailing spaces and in upper case: "con
// .txt" becomes "CON" and is a device.
bool isDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ')
    base.remove_suffix(1);
  std::string upperBase = archset::upperAscii(base);
  static constexpr std::array<std::string_view, 6> kFixed = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kFixed) {
    if (upperBase == device) return true;
  }
  if (upperBase.size() == 4 && (upperBase.starts_with("COM") || upperBase.starts_with("LPT"))) {
    return upperBase[3] >= '0' && upperBase[3] <= '9';
  }
  // COM and LPT with a superscript 1, 2 or 3 (in UTF-8) are devices too.
  if (upperBase.size() == 5 && (upperBase.starts_with("COM") || upperBase.starts_with("LPT"))) {
    // A superscript digit takes two bytes in UTF-8, which makes five with the three letters.
    std::string_view digit = std::string_view(upperBase).substr(3);
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
  }
  return false;
}

bool holdsForbiddenByte(std::string_view name) {
  for (char c : name) {
    // The cast keeps bytes from 0x80 on, as in UTF-8 names, from counting as negative and so as
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    switch (c) {
      case ':':
      case '<':
      case '>':
      case '"':
      case '|':
      case '?':
      case '*':
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

EntryTarget targetOf(std::string_view entryName) {
  EntryTarget refused;
  if (entryName.empty() || entryName[0] == '/' || entryName[0] == '\\') return refused;
  if (holdsForbiddenByte(entryName)) return refused;
  std::string_view last;
  std::size_t start = 0;
  // The <= gives a name that ends in a separator one more, empty part: "a/" yields "a" and then
  // "".
  while (start <= entryName.size()) {
    std::size_t end = entryName.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = entryName.size();
    std::string_view part = entryName.substr(start, end - start);
    // Only a whole part counts: "a/../b" is refused, while "a..b" passes.
    if (part == "..") return refused;
    last = part;
    start = end + 1;
  }
  const char lastByte = entryName.back();
  // Has to come before the tests on `last`, which is empty for such a name; back() of an empty
  // view is undefined.
  if (lastByte == '/' || lastByte == '\\') return EntryTarget{EntryTarget::Kind::folder, {}};
  constexpr std::size_t kLongestName = 255;
  // Windows drops a dot or space at the end, so the file would get another name than the one
  // checked. This also refuses a last part of ".".
  if (last.back() == '.' || last.back() == ' ' || last.size() > kLongestName ||
      isDeviceName(last)) {
    return refused;
  }
  return EntryTarget{EntryTarget::Kind::file, std::string(last)};
}

}  // namespace zip
