/*
 * Takes the interpreter from COMSPEC and uses the fallback only when no such entry exists; an
 * entry "COMSPEC=" yields an empty path.
 */
#include "archive/comspec.h"

#include "platform/host_rules.h"

namespace archset {

std::string_view hostDefaultComspec() {
  return pathsUseBackslash() ? kDefaultComspec : kDefaultComspecUnix;
}

std::string interpreterPath(const std::vector<std::string>& environment, NameCase names,
                            std::string_view fallback) {
  return environmentValue(environment, "COMSPEC", names).value_or(std::string(fallback));
}

}  // namespace archset
