/*
 * Builds the messages that carry a value.
 */
#include "doscmd/messages.h"

#include <cstdio>

#include "doscmd/host_lookup.h"

namespace doscmd {

std::string invalidSwitch(std::string_view word) {
  return "Invalid switch - " + printableName(word);
}

std::string filesCopied(int count) {
  // The longest int, 11 characters, needs 27 bytes with the terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%9d File(s) copied", count);
  return text;
}

}  // namespace doscmd
