// Fuzzes the status log's reading of the environment and its line. The
// input is environment entries separated by NUL bytes; the last one is the
// command line. Checked: the log file and the run identity are those of
// the first entries of their names, an identity is taken only when every
// byte is one of its set, and the line is one line of printable ASCII,
// "TIME [RUN] STATUS COMMAND" or "TIME STATUS COMMAND", whose command field
// gives the command line back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/command_log.h"

namespace {

void check(bool condition, const char* what, std::string_view detail) {
  if (condition) return;
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::optional<std::string_view> first(const std::vector<std::string>& environment,
                                      std::string_view name) {
  for (std::string_view entry : environment) {
    if (entry.substr(0, entry.find('=')) == name && entry.find('=') != std::string_view::npos) {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> environment;
  for (std::size_t end; (end = input.find('\0')) != std::string_view::npos;) {
    environment.emplace_back(input.substr(0, end));
    input.remove_prefix(end + 1);
  }
  const std::string_view commandLine = input;

  // The file: ARCHSET_LOG's value, else DOSCMD_LOG's, an empty one none.
  std::optional<std::string_view> expected = first(environment, "ARCHSET_LOG");
  std::string_view variable = "ARCHSET_LOG";
  if (!expected || expected->empty()) {
    expected = first(environment, "DOSCMD_LOG");
    variable = "DOSCMD_LOG";
  }
  if (expected && expected->empty()) expected.reset();
  const std::optional<std::string> file = doscmd::commandLogFile(environment);
  check(file.has_value() == expected.has_value() && (!file || *file == *expected), "log file",
        file.value_or("(none)"));
  check(doscmd::commandLogVariable(environment) == (expected ? variable : ""), "log variable",
        doscmd::commandLogVariable(environment));

  // The run: ARCHSET_RUN's value when it is 1 to 64 bytes of the set.
  const std::optional<std::string_view> given = first(environment, "ARCHSET_RUN");
  bool valid = given && !given->empty() && given->size() <= 64;
  for (char c : given.value_or("")) {
    const bool inSet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':' || c == '-';
    valid = valid && inSet;
  }
  const std::optional<std::string> run = doscmd::commandLogRun(environment);
  check(run.has_value() == valid && (!run || *run == *given), "run", run.value_or("(none)"));

  // The line, with whatever run was given, taken or not.
  const int status = static_cast<int>(size % 300);
  const std::string line = doscmd::commandLogLine(
      1798169401, status, commandLine, given.value_or(""));
  check(!line.empty() && line.back() == '\n', "no line end", line);
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    check(byte >= 0x20 && byte < 0x7F, "not printable", line);
  }
  std::string_view rest(line.data(), line.size() - 1);
  check(rest.starts_with("2026-12-25T03:30:01Z "), "time", line);
  rest.remove_prefix(21);
  if (valid) {
    const std::string field = "[" + std::string(*given) + "] ";
    check(rest.starts_with(field), "run field", line);
    rest.remove_prefix(field.size());
  }
  const std::string statusField = std::to_string(status) + " ";
  check(rest.starts_with(statusField), "status field", line);
  rest.remove_prefix(statusField.size());
  // Every byte of the command line, as itself when printable, else \xHH.
  for (char c : commandLine) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      check(!rest.empty() && rest[0] == c, "command byte", line);
      rest.remove_prefix(1);
    } else {
      check(rest.size() >= 4 && rest.starts_with("\\x") &&
                hexDigit(rest[2]) * 16 + hexDigit(rest[3]) == byte,
            "escaped byte", line);
      rest.remove_prefix(4);
    }
  }
  check(rest.empty(), "bytes after the command", line);
  return 0;
}
