#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace archset {

// argv or envp for posix_spawn or execve: pointers into the strings of
// texts, which must outlive the list, followed by a null pointer.
std::vector<char*> pointerList(const std::vector<std::string>& texts);

// The two ends of a pipe (fill them with pipe2), each closed on destruction
// unless taken.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe();
  // Hands end 0 (read) or 1 (write) to the caller, which closes it.
  int take(int which) {
    int end = ends[which];
    ends[which] = -1;
    return end;
  }
};

// One child program started through posix_spawn: how archset starts and
// waits for its commands. doscmd forks and execs its own children instead,
// so that they die with it (PR_SET_PDEATHSIG), but shares pointerList, Pipe
// and waitForChild.
struct SpawnRequest {
  // Where a standard stream of the child comes from or goes to.
  enum class Stream {
    inherit,  // this process's own
    nothing,  // /dev/null: nothing to read, whatever is written is dropped
    pipe,     // a pipe to this process (output: standard output and error together)
  };

  std::string path;                      // the program file; no search
  std::vector<std::string> argv;         // argument zero included
  std::vector<std::string> environment;  // exactly these "NAME=value" entries
  sigset_t toDefault;                    // signals reset to their default action
  sigset_t mask;                         // the child's signal mask
  Stream input = Stream::inherit;
  Stream output = Stream::inherit;
  // In a session of its own: no controlling terminal to read or ask on,
  // and no key of the terminal reaches it (its starter forwards them).
  bool newSession = false;
};

// A started child and this process's ends of its pipes (-1 where there is
// none; both close on exec).
struct StartedChild {
  pid_t pid = -1;
  int input = -1;   // write end of its standard input
  int output = -1;  // read end of its standard output and error
};

// How a child ended.
struct ChildExit {
  bool bySignal = false;
  int code = 0;  // its exit status, or the signal that ended it
};

// Starts the child. 0, or the errno of the failure: the C library reports a
// failed exec of the child here too, as it does a failed process creation.
int spawnChild(const SpawnRequest& request, StartedChild& child);

// Waits until the child has ended, through interruptions by signals.
ChildExit waitForChild(pid_t pid);

// ProcessLauncher through spawnChild and waitForChild.
//
// The child starts with the signal dispositions and the signal mask of the
// program's start, whatever the program has changed since: every signal is
// reset to its default action except those that were ignored at start, which
// stay ignored as the child inherits them; SIGINT and SIGQUIT are always
// reset, so that the break keys reach every command. The program's own
// dispositions are not touched.
//
// The processes a command leaves behind when it ends (an archiver whose
// interpreter was killed) are handed to this program by the system instead
// of to init, so that endCommandsFromSignal can end them too.
class PosixProcessLauncher final : public ProcessLauncher {
 public:
  // Notes the signal mask now in force as the mask of the start: construct
  // before the program changes its mask. signalIgnoredAtStart tells whether
  // a signal's disposition was SIG_IGN at start.
  explicit PosixProcessLauncher(bool (*signalIgnoredAtStart)(int signal));

  LaunchOutcome run(const std::string& path, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) override;

 private:
  bool (*signalIgnoredAtStart_)(int);
  sigset_t startMask_;
  bool subreaper_ = false;  // the processes left behind are this one's
};

// How long the processes of a command are given to end after the signal
// that ends the program is passed on to them, before they are killed.
inline constexpr int kCommandEndGraceMs = 2000;

// For the handlers of the signals that end the program (async-signal-safe):
// when a command is running, passes sig on to its interpreter and to every
// process left behind, waits for them at most kCommandEndGraceMs, then kills
// what is left with SIGKILL and collects it, waiting for that at most a
// second more. Returns whether a command was running.
bool endCommandsFromSignal(int sig);

// The same with the processes left behind read from the file childrenList
// instead of the system's list of this process's children
// (/proc/self/task/<pid>/children). A list that cannot be read names none:
// the interpreter is ended all the same.
bool endCommandsFromSignal(int sig, const char* childrenList);

}  // namespace archset
