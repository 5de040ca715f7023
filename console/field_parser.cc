/*
 * Skips leading blanks, then lets the first remaining byte choose between the quoted and the plain
 * form.
 */
#include "console/field_parser.h"

namespace archset {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

std::optional<std::string> parseField(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && isBlank(line[start]))
    ++start;
  std::string_view rest = line.substr(start);
  if (rest.empty()) return std::string();

  if (rest.front() == '"') {
    std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return std::string(rest.substr(1));
    for (char c : rest.substr(close + 1)) {
      if (!isBlank(c)) return std::nullopt;
    }
    return std::string(rest.substr(1, close - 1));
  }

  if (rest.find(',') != std::string_view::npos) return std::nullopt;
  // rest starts with a non-blank, so a match exists and end + 1 can't wrap. Only spaces are cut: a
  // tab at the end stays.
  std::size_t end = rest.find_last_not_of(' ');
  return std::string(rest.substr(0, end + 1));
}

}  // namespace archset
