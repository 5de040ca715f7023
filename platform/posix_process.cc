#include "platform/posix_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/signals_held.h"

namespace archset {

std::vector<char*> pointerList(const std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (const std::string& text : texts)
    list.push_back(const_cast<char*>(text.c_str()));
  list.push_back(nullptr);
  return list;
}

Pipe::~Pipe() {
  for (int end : ends)
    if (end >= 0) ::close(end);
}

namespace {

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

// The interpreter of the command that is running, or 0.
volatile sig_atomic_t runningCommand = 0;

long long nowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void pauseMs(long ms) {
  timespec pause{0, ms * 1'000'000};
  ::nanosleep(&pause, nullptr);
}

// "/proc/self/task/<pid>/children" without allocating.
void childrenPath(char (&path)[64]) {
  const char head[] = "/proc/self/task/";
  const char tail[] = "/children";
  std::size_t at = 0;
  for (char c : std::string_view(head))
    path[at++] = c;
  char digits[16];
  int count = 0;
  for (long pid = ::getpid(); pid > 0 && count < 16; pid /= 10)
    digits[count++] = static_cast<char>('0' + pid % 10);
  while (count > 0)
    path[at++] = digits[--count];
  for (char c : std::string_view(tail))
    path[at++] = c;
  path[at] = '\0';
}

// Calls each(pid) for every child of this process that the list in the file
// childrenList names; nothing when it cannot be read.
template <typename Each>
void forEachChild(const char* childrenList, Each each) {
  int fd = ::open(childrenList, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[512];
  long pid = 0;
  bool inNumber = false;
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        pid = pid * 10 + (buffer[i] - '0');
        inNumber = true;
      } else if (inNumber) {
        each(static_cast<pid_t>(pid));
        pid = 0;
        inNumber = false;
      }
    }
  }
  if (inNumber) each(static_cast<pid_t>(pid));
  ::close(fd);
}

// Collects every child that has ended, noting when command is one of them;
// false when none is left at all.
bool collectEnded(pid_t command, bool& commandCollected) {
  for (;;) {
    pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
    if (ended == command) commandCollected = true;
    if (ended > 0) continue;
    return !(ended < 0 && errno == ECHILD);
  }
}

// How long what is left is given to go once killed. A process that does not
// go even then (stuck in the system) is left to end on its own.
constexpr int kCommandKillWaitMs = 1000;

}  // namespace

bool endCommandsFromSignal(int sig) {
  char path[64];
  childrenPath(path);
  return endCommandsFromSignal(sig, path);
}

bool endCommandsFromSignal(int sig, const char* childrenList) {
  const pid_t command = runningCommand;
  if (command <= 0) return false;
  int savedErrno = errno;
  // Each process is told once; there is room to remember a few dozen.
  pid_t told[64];
  std::size_t toldCount = 0;
  auto tell = [&](pid_t pid) {
    for (std::size_t i = 0; i < toldCount; ++i) {
      if (told[i] == pid) return;
    }
    ::kill(pid, sig);
    if (toldCount < sizeof told / sizeof told[0]) told[toldCount++] = pid;
  };
  tell(command);
  bool commandCollected = false;
  const long long deadline = nowMs() + kCommandEndGraceMs;
  while (collectEnded(command, commandCollected) && nowMs() < deadline) {
    forEachChild(childrenList, tell);  // also those the command has left behind meanwhile
    pauseMs(10);
  }
  // Past the time: killed, and collected, until none is left or the time for
  // that is out too. The command is known even when the list of children is
  // not; its number is not another's as long as it is not collected.
  const long long killDeadline = nowMs() + kCommandKillWaitMs;
  while (collectEnded(command, commandCollected) && nowMs() < killDeadline) {
    if (!commandCollected) ::kill(command, SIGKILL);
    forEachChild(childrenList, [](pid_t pid) { ::kill(pid, SIGKILL); });
    pauseMs(10);
  }
  runningCommand = 0;
  errno = savedErrno;
  return true;
}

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
    error =
        ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (error != 0) return error;
  if (request.output == Stream::pipe) {
    if (::pipe2(output.ends, O_CLOEXEC) != 0) return errno;
    error = ::posix_spawn_file_actions_adddup2(actions.get(), output.ends[1], STDOUT_FILENO);
    if (error == 0) {
      error = ::posix_spawn_file_actions_adddup2(actions.get(), output.ends[1], STDERR_FILENO);
    }
  } else if (request.output == Stream::nothing) {
    error =
        ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (error == 0)
      error = ::posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO);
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
  // The processes a command leaves behind become this process's children,
  // so that the end of the program finds them: from the first command on.
  if (!subreaper_) subreaper_ = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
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
  // No signal is taken between the start and the note of the child, so that
  // a signal that ends the program always finds the command to end with it.
  StartedChild child;
  int error;
  {
    SignalsHeld held;
    error = spawnChild(request, child);
    if (error == 0) runningCommand = child.pid;
  }
  if (error != 0) return failedStart(error);
  waitForChild(child.pid);  // its exit status is not kept
  runningCommand = 0;
  return LaunchOutcome::ended;
}

}  // namespace archset
