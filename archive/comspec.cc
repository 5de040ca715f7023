#include "archive/comspec.h"

#include <string_view>

namespace archset {

std::string interpreterPath(const std::vector<std::string>& environment) {
  constexpr std::string_view kPrefix = "COMSPEC=";
  for (const std::string& entry : environment) {
    if (entry.starts_with(kPrefix)) return entry.substr(kPrefix.size());
  }
  return kDefaultComspec;
}

}  // namespace archset
