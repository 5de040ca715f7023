#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace archset {

// The command line CreateProcessW is given for a program and its
// arguments: the program's path in double quotes (bare when it holds one
// itself), then each argument after one blank, exactly as it is. Nothing is
// escaped: on Windows each program splits its own command line, and cmd.exe
// takes the text after /C as it stands, which is the form the program
// builds its lines in.
std::wstring windowsCommandLine(std::wstring_view path, const std::vector<std::wstring>& arguments);

// An environment block for CreateProcessW (CREATE_UNICODE_ENVIRONMENT):
// the entries, each ended by a NUL, and one NUL more.
std::wstring environmentBlock(const std::vector<std::string>& utf8Entries);

// ProcessLauncher through CreateProcessW. The path and the environment
// entries are UTF-8 (as startEnvironment gives them); the arguments are the
// program's own bytes (code page 437). Every program started belongs to a
// job that ends with this process (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE), so
// no command outlives the program however the program ends. The standard
// handles are the program's own, inherited.
class WinProcessLauncher final : public ProcessLauncher {
 public:
  WinProcessLauncher();
  ~WinProcessLauncher() override;
  WinProcessLauncher(const WinProcessLauncher&) = delete;
  WinProcessLauncher& operator=(const WinProcessLauncher&) = delete;

  LaunchOutcome run(const std::string& path, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) override;
};

// For the console control handler and the fault handlers (no allocation):
// ends every process the running command has started, at once. Returns
// whether one was running.
bool endCommandsAtOnce();

}  // namespace archset
