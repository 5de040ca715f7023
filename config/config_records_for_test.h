#pragma once

// Test-only: the bytes of a configuration file.

#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"

namespace archset {

// One record per value, as the program writes it (configRecord); a value
// holding a double quote, which a record cannot carry, as an unquoted line
// with CR LF (it reads back whole when it does not begin with the quote).
inline std::string configRecords(const std::vector<std::string_view>& values) {
  std::string bytes;
  for (std::string_view value : values) {
    if (value.find('"') == std::string_view::npos) {
      bytes += configRecord(value);
    } else {
      bytes += value;
      bytes += "\r\n";
    }
  }
  return bytes;
}

}  // namespace archset
