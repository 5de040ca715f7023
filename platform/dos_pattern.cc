#include "platform/dos_pattern.h"

#include <utility>

#include "platform/dos_case.h"

namespace archset {

namespace {

std::pair<std::string_view, std::string_view> splitAtLastDot(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool onlyWildcards(std::string_view pattern) {
  return pattern.find_first_not_of("*?") == std::string_view::npos;
}

// One part. Iterative, with the usual single backtrack point for `*`, so
// that no pattern takes more than (pattern x text) steps.
bool matchPart(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || upperAscii(pattern[p]) == upperAscii(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  // The text is used up: what is left of the pattern must be able to match
  // nothing, which `*` always can and `?` can at the end of a part.
  return onlyWildcards(pattern.substr(p));
}

}  // namespace

bool hasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool matchesDosPattern(std::string_view pattern, std::string_view name) {
  auto [patternBase, patternExt] = splitAtLastDot(pattern);
  auto [nameBase, nameExt] = splitAtLastDot(name);
  return matchPart(patternBase, nameBase) && matchPart(patternExt, nameExt);
}

}  // namespace archset
