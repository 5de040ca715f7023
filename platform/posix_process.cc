#include "platform/posix_process.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

namespace archset {
namespace {

// argv or envp for posix_spawn: pointers into strings that outlive it.
std::vector<char*> pointerList(const std::vector<std::string>& head,
                               const std::vector<std::string>& tail) {
  std::vector<char*> list;
  list.reserve(head.size() + tail.size() + 1);
  for (const std::string& text : head)
    list.push_back(const_cast<char*>(text.c_str()));
  for (const std::string& text : tail)
    list.push_back(const_cast<char*>(text.c_str()));
  list.push_back(nullptr);
  return list;
}

LaunchOutcome failedStart(int error) {
  return error == ENOMEM || error == EAGAIN ? LaunchOutcome::outOfMemory
                                            : LaunchOutcome::cannotStart;
}

// Owns a posix_spawnattr_t.
class SpawnAttributes {
 public:
  SpawnAttributes() : error_(::posix_spawnattr_init(&attributes_)) {}
  ~SpawnAttributes() {
    if (error_ == 0) ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  int initError() const { return error_; }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  int error_;
};

}  // namespace

PosixProcessLauncher::PosixProcessLauncher(bool (*signalIgnoredAtStart)(int))
    : signalIgnoredAtStart_(signalIgnoredAtStart) {
  sigemptyset(&startMask_);
  ::pthread_sigmask(SIG_SETMASK, nullptr, &startMask_);
}

LaunchOutcome PosixProcessLauncher::run(const std::string& path,
                                        const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment) {
  SpawnAttributes attributes;
  if (attributes.initError() != 0) return failedStart(attributes.initError());

  sigset_t toDefault;
  sigemptyset(&toDefault);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    bool keepIgnored = signal != SIGINT && signal != SIGQUIT && signalIgnoredAtStart_(signal);
    // Signals reserved by the C library are refused here; they are its own.
    if (!keepIgnored) sigaddset(&toDefault, signal);
  }
  int error = ::posix_spawnattr_setsigdefault(attributes.get(), &toDefault);
  if (error == 0) error = ::posix_spawnattr_setsigmask(attributes.get(), &startMask_);
  if (error == 0) {
    error = ::posix_spawnattr_setflags(attributes.get(),
                                       POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  if (error != 0) return failedStart(error);

  std::vector<std::string> programName{path};
  std::vector<char*> argv = pointerList(programName, arguments);
  std::vector<char*> envp = pointerList({}, environment);

  // The C library reports a failed exec of the child through the result,
  // as it does a failed process creation.
  pid_t child = 0;
  error = ::posix_spawn(&child, path.c_str(), nullptr, attributes.get(), argv.data(), envp.data());
  if (error != 0) return failedStart(error);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return LaunchOutcome::ended;
}

}  // namespace archset
