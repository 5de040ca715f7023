#include "archivers/win_command_log.h"

#include <cstdio>

#include "platform/command_log_line.h"
#include "platform/win_text.h"

namespace archivers {
namespace {

// The value of an environment variable; nullopt when it is unset.
std::optional<std::wstring> variable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // the size it needs, its terminator included
  }
}

}  // namespace

std::optional<CommandLog> commandLogFromEnvironment() {
  for (std::string_view name : archset::kLogVariables) {
    std::optional<std::wstring> file = variable(archset::wideFromUtf8(name).c_str());
    if (file && !file->empty()) return CommandLog{std::string(name), *file};
  }
  return std::nullopt;
}

std::string runIdentityFromEnvironment() {
  std::optional<std::wstring> run = variable(archset::wideFromUtf8(archset::kRunVariable).c_str());
  if (!run) return {};
  std::string bytes;
  for (wchar_t c : *run) {
    if (c > 0x7F) return {};
    bytes += static_cast<char>(c);
  }
  return archset::isRunIdentity(bytes) ? bytes : std::string();
}

std::string loggedCommandLine(std::wstring_view rawCommandLine) {
  return archset::programBytesFromWide(rawCommandLine);
}

bool appendLogLine(const std::wstring& file, std::string_view line) {
  // Append access: every write lands at the end of the file as it then is.
  // That alone is not atomic everywhere (wine finds the end and writes
  // there in two steps), so the appenders also take turns: each holds a
  // lock on one byte far past any end while it writes. Readers of the log
  // never reach that byte, so they are never refused.
  HANDLE log = CreateFileW(file.c_str(), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED turn{};
  turn.OffsetHigh = 0x40000000;
  const bool locked = LockFileEx(log, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn) != 0;
  DWORD written = 0;
  const bool whole =
      WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
      written == line.size();
  if (locked) UnlockFileEx(log, 0, 1, 0, &turn);
  const bool closed = CloseHandle(log) != 0;
  return whole && closed;
}

void logRun(std::string_view program, int status) {
  std::optional<CommandLog> log = commandLogFromEnvironment();
  if (!log) return;
  SYSTEMTIME now;
  GetSystemTime(&now);
  const archset::UtcTime ended{now.wYear, now.wMonth,  now.wDay,
                               now.wHour, now.wMinute, now.wSecond};
  const std::string line = archset::commandLogLine(ended, runIdentityFromEnvironment(), status,
                                                   loggedCommandLine(GetCommandLineW()));
  if (appendLogLine(log->file, line)) return;
  std::string message(program);
  message += ": the log that " + log->variable + " names cannot be written\r\n";
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
            &done, nullptr);
}

}  // namespace archivers
