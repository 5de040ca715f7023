/*
 * Finds the interpreter's path by scanning the environment in order for the first COMSPEC entry,
 * with the host deciding whether case matters.
 */
#include "archive/comspec.h"

#include <string_view>

#include "platform/dos_case.h"
#include "platform/host_rules.h"

namespace archset {

NameCase hostNameCase() {
  return environmentNamesIgnoreCase() ? NameCase::ignored : NameCase::exact;
}

std::string interpreterPath(const std::vector<std::string>& environment, NameCase names) {
  constexpr std::string_view kPrefix = "COMSPEC=";
  for (const std::string& entry : environment) {
    const bool named =
        names == NameCase::exact
            ? entry.starts_with(kPrefix)
            : entry.size() >= kPrefix.size() &&
                  equalsIgnoringCase(std::string_view(entry).substr(0, kPrefix.size()), kPrefix);
    // An entry of just "COMSPEC=" gives an empty path, not the default.
    if (named) return entry.substr(kPrefix.size());
  }
  return kDefaultComspec;
}

}  // namespace archset
