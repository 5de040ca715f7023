#include <unistd.h>

#include "platform/environment.h"

namespace archset {

std::vector<std::string> startEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace archset
