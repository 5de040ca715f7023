/*
 * Finds an environment value by scanning the entries in order, comparing names by the host's rule
 * or the one given.
 */
#include "archive/environment_entry.h"

#include "platform/dos_case.h"
#include "platform/host_rules.h"

namespace archset {

NameCase hostNameCase() {
  return environmentNamesIgnoreCase() ? NameCase::ignored : NameCase::exact;
}

std::optional<std::string> environmentValue(const std::vector<std::string>& environment,
                                            std::string_view name, NameCase names) {
  for (const std::string& entry : environment) {
    // The length test comes first to keep the index within the entry. For "PATH", "PATHEXT=.COM"
    // fails because index 4 holds 'E'.
    if (entry.size() <= name.size() || entry[name.size()] != '=') continue;
    const std::string_view entryName = std::string_view(entry).substr(0, name.size());
    if (names == NameCase::exact ? entryName == name : equalsIgnoringCase(entryName, name))
      return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace archset
