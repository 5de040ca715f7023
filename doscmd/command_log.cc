/*
 * Picks the log file and the run identity out of a list of "NAME=value" entries, and breaks a time
 * into UTC fields for the platform's line writer. The file and the variable's name both come from
 * one search, so a message always names the variable whose value is used. Inside, values are views
 * into the caller's entries; the public functions copy them out.
 */
#include "doscmd/command_log.h"

#include <utility>

#include "platform/command_log_line.h"

namespace doscmd {
namespace {

using archset::isRunIdentity;
using archset::kRunVariable;

// The value of the first entry of that name; nullopt when there is none.
std::optional<std::string_view> variable(const std::vector<std::string>& environment,
                                         std::string_view name) {
  for (std::string_view entry : environment) {
    // The strict size test makes entry[name.size()] a valid index. ARCHSET_LOGS=/x fails on the S
    // where the = must be.
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

// The variable that names the log, and its value; an empty value is none.
std::optional<std::pair<std::string_view, std::string_view>> logVariable(
    const std::vector<std::string>& environment) {
  for (std::string_view name : archset::kLogVariables) {
    std::optional<std::string_view> value = variable(environment, name);
    // A variable set to nothing does not end the search; the next name gets its turn.
    if (value && !value->empty()) return std::pair{name, *value};
  }
  return std::nullopt;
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

std::optional<std::string> commandLogRun(const std::vector<std::string>& environment) {
  std::optional<std::string_view> run = variable(environment, kRunVariable);
  if (!run || !isRunIdentity(*run)) return std::nullopt;
  return std::string(*run);
}

std::string commandLogLine(std::time_t ended, int status, std::string_view commandLine,
                           std::string_view run) {
  archset::UtcTime when;
  // gmtime gives null for a time it cannot represent; the fields then keep UtcTime's defaults. tm
  // counts years from 1900 and months from 0: 126 and 11 become 2026 and 12.
  if (const std::tm* parts = std::gmtime(&ended)) {
    when = archset::UtcTime{parts->tm_year + 1900, parts->tm_mon + 1, parts->tm_mday,
                            parts->tm_hour,        parts->tm_min,     parts->tm_sec};
  }
  return archset::commandLogLine(when, run, status, commandLine);
}

}  // namespace doscmd
