#include "platform/posix_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace archset {
namespace {

// argv or envp for posix_spawn: pointers into strings that outlive it.
std::vector<char*> pointerList(const std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (const std::string& text : texts)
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

// Owns a posix_spawn_file_actions_t.
class FileActions {
 public:
  FileActions() : error_(::posix_spawn_file_actions_init(&actions_)) {}
  ~FileActions() {
    if (error_ == 0) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  int initError() const { return error_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  int error_;
};

// The two ends of a pipe, closed unless taken.
struct Pipe {
  int ends[2] = {-1, -1};
  ~Pipe() {
    for (int end : ends)
      if (end >= 0) ::close(end);
  }
  int take(int which) {
    int end = ends[which];
    ends[which] = -1;
    return end;
  }
};

}  // namespace

int spawnChild(const SpawnRequest& request, StartedChild& child) {
  SpawnAttributes attributes;
  if (attributes.initError() != 0) return attributes.initError();
  FileActions actions;
  if (actions.initError() != 0) return actions.initError();

  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (request.newSession) flags |= POSIX_SPAWN_SETSID;
  int error = ::posix_spawnattr_setsigdefault(attributes.get(), &request.toDefault);
  if (error == 0) error = ::posix_spawnattr_setsigmask(attributes.get(), &request.mask);
  if (error == 0) error = ::posix_spawnattr_setflags(attributes.get(), flags);
  if (error != 0) return error;

  Pipe input, output;
  using Stream = SpawnRequest::Stream;
  if (request.input == Stream::pipe) {
    if (::pipe2(input.ends, O_CLOEXEC) != 0) return errno;
    error = ::posix_spawn_file_actions_adddup2(actions.get(), input.ends[0], STDIN_FILENO);
  } else if (request.input == Stream::nothing) {
    error = ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null",
                                               O_RDONLY, 0);
  }
  if (error != 0) return error;
  if (request.output == Stream::pipe) {
    if (::pipe2(output.ends, O_CLOEXEC) != 0) return errno;
    error = ::posix_spawn_file_actions_adddup2(actions.get(), output.ends[1], STDOUT_FILENO);
    if (error == 0) {
      error = ::posix_spawn_file_actions_adddup2(actions.get(), output.ends[1], STDERR_FILENO);
    }
  } else if (request.output == Stream::nothing) {
    error = ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null",
                                               O_WRONLY, 0);
    if (error == 0) error = ::posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO,
                                                               STDERR_FILENO);
  }
  if (error != 0) return error;

  std::vector<char*> argv = pointerList(request.argv);
  std::vector<char*> envp = pointerList(request.environment);
  pid_t pid = 0;
  error = ::posix_spawn(&pid, request.path.c_str(), actions.get(), attributes.get(), argv.data(),
                        envp.data());
  if (error != 0) return error;
  child.pid = pid;
  child.input = input.take(1);
  child.output = output.take(0);
  return 0;
}

ChildExit waitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return ChildExit{false, -1};  // not ours to wait for
  }
  if (WIFSIGNALED(status)) return ChildExit{true, WTERMSIG(status)};
  return ChildExit{false, WEXITSTATUS(status)};
}

PosixProcessLauncher::PosixProcessLauncher(bool (*signalIgnoredAtStart)(int))
    : signalIgnoredAtStart_(signalIgnoredAtStart) {
  sigemptyset(&startMask_);
  ::pthread_sigmask(SIG_SETMASK, nullptr, &startMask_);
}

LaunchOutcome PosixProcessLauncher::run(const std::string& path,
                                        const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment) {
  SpawnRequest request;
  request.path = path;
  request.argv.reserve(arguments.size() + 1);
  request.argv.push_back(path);
  request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
  request.environment = environment;
  request.mask = startMask_;
  sigemptyset(&request.toDefault);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    bool keepIgnored = signal != SIGINT && signal != SIGQUIT && signalIgnoredAtStart_(signal);
    // Signals reserved by the C library are refused here; they are its own.
    if (!keepIgnored) sigaddset(&request.toDefault, signal);
  }
  StartedChild child;
  if (int error = spawnChild(request, child); error != 0) return failedStart(error);
  waitForChild(child.pid);  // its exit status is not kept
  return LaunchOutcome::ended;
}

}  // namespace archset
