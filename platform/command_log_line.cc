/*
 * Builds one status-log line as a string: the end time, the run in brackets if isRunIdentity
 * accepts it, the status, then the command line with unprintable bytes escaped.
 */
#include "platform/command_log_line.h"

#include <cstdio>

namespace archset {
namespace {

constexpr std::size_t kLongestRun = 64;

bool isRunByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == ':' || c == '-';
}

}  // namespace

bool isRunIdentity(std::string_view text) {
  if (text.empty() || text.size() > kLongestRun) return false;
  for (char c : text) {
    if (!isRunByte(c)) return false;
  }
  return true;
}

std::string commandLogLine(const UtcTime& ended, std::string_view run, int status,
                           std::string_view commandLine) {
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02dT%02d:%02d:%02dZ", ended.year, ended.month,
                ended.day, ended.hour, ended.minute, ended.second);
  std::string line = when;
  line += ' ';
  // A blank or bracket inside the run would blur the line's fields, so a rejected run is dropped
  // together with its brackets.
  if (isRunIdentity(run)) {
    line += '[';
    line += run;
    line += "] ";
  }
  line += std::to_string(status);
  line += ' ';
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : commandLine) {
    // Where char is signed, byte 0xE9 would be negative and index before kHex; unsigned, it gives
    // \xE9.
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

}  // namespace archset
