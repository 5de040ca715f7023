#include "archive/comspec.h"

namespace archset {

std::string interpreterPath(const std::vector<std::string>& environment, NameCase names) {
  return environmentValue(environment, "COMSPEC", names).value_or(kDefaultComspec);
}

}  // namespace archset
