/*
 * Copies the environ array into strings, in two passes so that the vector takes its room once.
 */
#include <unistd.h>

#include "platform/environment.h"

namespace archset {

std::vector<std::string> startEnvironment() {
  std::size_t count = 0;
  // environ itself can be null, as after clearenv.
  for (char** entry = environ; entry && *entry; ++entry) ++count;
  std::vector<std::string> entries;
  entries.reserve(count);
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace archset
