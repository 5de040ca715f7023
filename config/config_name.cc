/*
 * Scans the list once, pointing at the smallest match so far, and copies only the final one.
 */
#include "config/config_name.h"

#include "platform/dos_case.h"

namespace archset {

std::optional<std::string> caseVariantOf(std::string_view name,
                                         const std::vector<std::string>& names) {
  const std::string* best = nullptr;
  for (const std::string& entry : names) {
    if (entry == name || !equalsIgnoringCase(entry, name)) continue;
    // "RGARCH.CFG" replaces "Rgarch.cfg" here, since 'G' (47h) sorts before 'g' (67h).
    if (!best || entry < *best) best = &entry;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace archset
