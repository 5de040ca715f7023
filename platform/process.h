#pragma once

#include <string>
#include <vector>

namespace archset {

// What became of starting a program.
enum class LaunchOutcome {
  ended,        // it was started and has ended, however it ended
  outOfMemory,  // not started: the system lacked memory or processes
  cannotStart,  // not started for any other reason (missing, not executable)
};

// Starts programs and waits for them: the load-and-execute service.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts the program file at path (no search) with argv path, then
  // arguments, and exactly the environment entries given ("NAME=value"), in
  // the program's current directory with its standard streams, and returns
  // when it has ended. Its exit status is not kept.
  virtual LaunchOutcome run(const std::string& path, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment) = 0;
};

}  // namespace archset
