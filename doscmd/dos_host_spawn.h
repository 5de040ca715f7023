#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archset {

// One run of a host program (an archiver).
struct HostRun {
  std::string program;             // its file
  std::vector<std::string> args;   // after its own name
  std::vector<std::string> unset;  // variables taken out of its environment
  // The bytes of its standard input, then the input's end; nullopt:
  // nothing to read at all.
  std::optional<std::string> input;
  // Receives its standard output and error, as they come, in pieces of any
  // size; empty: both are dropped.
  std::function<void(std::string_view)> onOutput;
};

// How a run ended.
struct HostRunEnd {
  enum class How { ended, bySignal, notStarted };
  How how = How::notStarted;
  int code = 0;  // exit status, the signal, or (notStarted) the errno of the failure
};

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

  // Runs the program (its own name as argument zero) in the current
  // folder, with this process's environment less the variables in
  // `unset`, the default handling of every signal, and in a session of
  // its own: it has no terminal to ask on, and the ending signals that
  // reach this process are passed on to it (dos_host_signals.h). It is
  // killed when this process ends, however it ends, so that no archiver
  // runs on without it. Returns when it has ended and its output is read.
  virtual HostRunEnd run(const HostRun& run) = 0;
};

DosHostSpawn& systemDosHostSpawn();

}  // namespace archset
