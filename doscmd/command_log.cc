#include "doscmd/command_log.h"

#include <utility>

namespace doscmd {
namespace {

constexpr std::string_view kLogVariable = "ARCHSET_LOG";
constexpr std::string_view kOldLogVariable = "DOSCMD_LOG";
constexpr std::string_view kRunVariable = "ARCHSET_RUN";
constexpr std::size_t kLongestRun = 64;

// The value of the first entry of that name; nullopt when there is none.
std::optional<std::string_view> variable(const std::vector<std::string>& environment,
                                         std::string_view name) {
  for (std::string_view entry : environment) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

// The variable that names the log, and its value; an empty value is none.
std::optional<std::pair<std::string_view, std::string_view>> logVariable(
    const std::vector<std::string>& environment) {
  for (std::string_view name : {kLogVariable, kOldLogVariable}) {
    std::optional<std::string_view> value = variable(environment, name);
    if (value && !value->empty()) return std::pair{name, *value};
  }
  return std::nullopt;
}

bool isRunByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '.' || c == '_' || c == ':' || c == '-';
}

}  // namespace

std::optional<std::string> commandLogFile(const std::vector<std::string>& environment) {
  if (auto log = logVariable(environment)) return std::string(log->second);
  return std::nullopt;
}

std::string_view commandLogVariable(const std::vector<std::string>& environment) {
  if (auto log = logVariable(environment)) return log->first;
  return {};
}

bool isRunIdentity(std::string_view text) {
  if (text.empty() || text.size() > kLongestRun) return false;
  for (char c : text) {
    if (!isRunByte(c)) return false;
  }
  return true;
}

std::optional<std::string> commandLogRun(const std::vector<std::string>& environment) {
  std::optional<std::string_view> run = variable(environment, kRunVariable);
  if (!run || !isRunIdentity(*run)) return std::nullopt;
  return std::string(*run);
}

std::string commandLogLine(std::time_t ended, int status, std::string_view commandLine,
                           std::string_view run) {
  char when[32] = "0000-00-00T00:00:00Z";
  if (const std::tm* parts = std::gmtime(&ended)) {
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", parts);
  }
  std::string line = when;
  line += ' ';
  if (isRunIdentity(run)) {
    line += '[';
    line += run;
    line += "] ";
  }
  line += std::to_string(status);
  line += ' ';
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : commandLine) {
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
