#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archset {

// Starting host programs for the DOS command interpreter stand-in.
class DosHostSpawn {
 public:
  virtual ~DosHostSpawn() = default;

  // The program file of a name: the first absolute folder of PATH that
  // holds an executable regular file of that name, else the one in
  // /usr/bin. Relative PATH entries (the empty one included) are skipped,
  // so that a program is never taken from wherever the current folder is.
  // nullopt when there is none.
  virtual std::optional<std::string> findProgram(std::string_view name) = 0;

  // Runs the program with these arguments (its own name as argument zero),
  // in the current folder, with this process's standard streams and
  // environment, less the variables named in `unset`, and with the
  // system's default handling of every signal; waits until it has ended.
  // false when it could not be started.
  virtual bool run(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& unset) = 0;
};

DosHostSpawn& systemDosHostSpawn();

// The break keys (SIGINT, SIGQUIT) are ignored by this process from now on:
// they end the program it runs, which gets the default handling, and this
// process goes on to clean up after it.
void ignoreBreakSignals();

}  // namespace archset
