#include "config/config_name.h"

namespace archset {
namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> caseVariantOf(std::string_view name,
                                         const std::vector<std::string>& names) {
  const std::string* best = nullptr;
  for (const std::string& entry : names) {
    if (entry == name || !equalIgnoringAsciiCase(entry, name)) continue;
    if (!best || entry < *best) best = &entry;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace archset
