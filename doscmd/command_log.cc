/*
 * Finds the log file's name and builds one line for it; opening and writing the file are left to
 * the caller.
 */
#include "doscmd/command_log.h"

namespace doscmd {

std::optional<std::string> commandLogFile(const std::vector<std::string>& environment) {
  constexpr std::string_view kName = "DOSCMD_LOG=";
  for (std::string_view entry : environment) {
    // An empty value is passed over, so a later entry can still name the file; otherwise the first
    // match wins.
    if (entry.starts_with(kName) && entry.size() > kName.size()) {
      return std::string(entry.substr(kName.size()));
    }
  }
  return std::nullopt;
}

std::string commandLogLine(std::time_t ended, int status, std::string_view commandLine) {
  // This text stands if gmtime cannot convert the time and returns null.
  char when[32] = "0000-00-00T00:00:00Z";
  if (const std::tm* parts = std::gmtime(&ended)) {
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", parts);
  }
  std::string line = when;
  line += ' ';
  line += std::to_string(status);
  line += ' ';
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : commandLine) {
    // Where char is signed, 0x9B would be negative and index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      line += c;
    } else {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0x0F];
    }
  }
  line += '\n';
  return line;
}

}  // namespace doscmd
