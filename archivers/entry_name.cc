/*
 * Decides from an entry's stored name whether and as what it may be extracted, and matches names
 * against DOS wildcard patterns. For a file only the last part of the stored path is kept, so its
 * folders play no role in the target.
 */
#include "archivers/entry_name.h"

#include <array>
#include <utility>

#include "platform/dos_case.h"

namespace archivers {
namespace {

bool isDeviceName(std::string_view name) {
  // A device name counts with an extension too: "con.txt" is cut to "con" and refused, as is "NUL
  // .X" once its space is dropped.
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
    std::string_view digit = std::string_view(upperBase).substr(3);
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
  }
  return false;
}

bool holdsForbiddenByte(std::string_view name) {
  for (char c : name) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and refused as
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

std::pair<std::string_view, std::string_view> splitAtLastDot(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// One part, with the single backtrack point for `*`: at most pattern x
// text steps.
bool matchPart(std::string_view pattern, std::string_view text) {
  // A star first takes nothing, then one byte more at each mismatch. With A*C against ABCC it ends
  // up taking BC, so the last C matches.
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || archset::upperAscii(pattern[p]) ==
                                                               archset::upperAscii(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  return pattern.substr(p).find_first_not_of("*?") == std::string_view::npos;
}

}  // namespace

EntryTarget targetOf(std::string_view entryName) {
  EntryTarget refused;
  if (entryName.empty() || entryName[0] == '/' || entryName[0] == '\\') return refused;
  if (holdsForbiddenByte(entryName)) return refused;
  std::string_view last;
  std::size_t start = 0;
  // The <= lets a name ending in a separator yield a last, empty part.
  while (start <= entryName.size()) {
    std::size_t end = entryName.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = entryName.size();
    std::string_view part = entryName.substr(start, end - start);
    if (part == "..") return refused;
    last = part;
    start = end + 1;
  }
  const char lastByte = entryName.back();
  // Has to come before the tests on last, which is empty here; back() needs at least one byte.
  if (lastByte == '/' || lastByte == '\\') return EntryTarget{EntryTarget::Kind::folder, {}};
  // Windows drops a trailing dot or space, so the file made would bear another name than the one
  // checked.
  if (last.back() == '.' || last.back() == ' ' || isDeviceName(last)) return refused;
  return EntryTarget{EntryTarget::Kind::file, std::string(last)};
}

// A name without a dot has an empty extension: *.* matches README, while * alone does not match
// README.TXT.
bool matchesPattern(std::string_view pattern, std::string_view name) {
  auto [patternBase, patternExt] = splitAtLastDot(pattern);
  auto [nameBase, nameExt] = splitAtLastDot(name);
  return matchPart(patternBase, nameBase) && matchPart(patternExt, nameExt);
}

bool hasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace archivers
