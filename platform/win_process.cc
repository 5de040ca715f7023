#include "platform/win_process.h"

#include <windows.h>

#include <atomic>

#include "platform/win_text.h"

namespace archset {
namespace {

// The job of the commands; null when none could be made.
HANDLE commandJob = nullptr;
// Whether a command is running now.
std::atomic<bool> commandRunning{false};

LaunchOutcome failedStart(DWORD error) {
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ||
                 error == ERROR_COMMITMENT_LIMIT
             ? LaunchOutcome::outOfMemory
             : LaunchOutcome::cannotStart;
}

}  // namespace

std::wstring windowsCommandLine(std::wstring_view path,
                                const std::vector<std::wstring>& arguments) {
  std::wstring line;
  if (path.find(L'"') == std::wstring_view::npos) {
    line.append(L"\"").append(path).append(L"\"");
  } else {
    line.append(path);
  }
  for (const std::wstring& argument : arguments)
    line.append(L" ").append(argument);
  return line;
}

std::wstring environmentBlock(const std::vector<std::string>& utf8Entries) {
  std::wstring block;
  for (const std::string& entry : utf8Entries) {
    if (entry.empty()) continue;  // an empty entry would end the block
    block.append(wideFromUtf8(entry));
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  if (block.size() == 1) block.push_back(L'\0');  // an empty block is two NULs
  return block;
}

WinProcessLauncher::WinProcessLauncher() {
  commandJob = ::CreateJobObjectW(nullptr, nullptr);
  if (!commandJob) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(commandJob, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

WinProcessLauncher::~WinProcessLauncher() {
  // Kills what is left of the commands (KILL_ON_JOB_CLOSE).
  if (commandJob) ::CloseHandle(commandJob);
  commandJob = nullptr;
}

LaunchOutcome WinProcessLauncher::run(const std::string& path,
                                      const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment) {
  const std::wstring program = wideFromUtf8(path);
  std::vector<std::wstring> wideArguments;
  wideArguments.reserve(arguments.size());
  for (const std::string& argument : arguments)
    wideArguments.push_back(wideFromProgramBytes(argument));
  std::wstring commandLine = windowsCommandLine(program, wideArguments);
  std::wstring block = environmentBlock(environment);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job, so that nothing it starts escapes it.
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, block.data(), nullptr,
                        &startup, &started)) {
    return failedStart(::GetLastError());
  }
  if (commandJob) ::AssignProcessToJobObject(commandJob, started.hProcess);
  commandRunning = true;
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  ::WaitForSingleObject(started.hProcess, INFINITE);  // its exit code is not kept
  commandRunning = false;
  ::CloseHandle(started.hProcess);
  return LaunchOutcome::ended;
}

bool endCommandsAtOnce() {
  if (!commandRunning) return false;
  // How a process ended by the program's end is reported by its waiters.
  if (commandJob) ::TerminateJobObject(commandJob, STATUS_CONTROL_C_EXIT);
  return true;
}

}  // namespace archset
