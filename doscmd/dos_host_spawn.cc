#include "doscmd/dos_host_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "doscmd/dos_host_signals.h"
#include "platform/posix_process.h"
#include "platform/retry.h"

namespace archset {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool isUnset(std::string_view entry, const std::vector<std::string>& unset) {
  for (const std::string& name : unset) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return true;
    }
  }
  return false;
}

// The child's side of startChild: between fork and exec, so async-signal-
// safe calls only. Reports the errno of a failure on `report`.
[[noreturn]] void becomeChild(const char* path, char* const* argv, char* const* envp, int input,
                              int output, int report, pid_t parent) {
  // Every signal to its default, before the mask opens: doscmd's handlers
  // are not the archiver's.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &fallback, nullptr);
  }
  // It dies with doscmd, however doscmd ends; one whose doscmd died before
  // this was set ends here.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  int error = 0;
  if (::setsid() < 0) error = errno;
  // Each end is moved above the standard descriptors first (doscmd may
  // have been started with one of them closed), so that putting one in
  // place never overwrites another, and every one in place is kept open
  // across exec.
  const auto above = [](int fd) {
    return fd >= 0 && fd <= STDERR_FILENO ? ::fcntl(fd, F_DUPFD, STDERR_FILENO + 1) : fd;
  };
  if (error == 0) {
    int in = above(input >= 0 ? input : ::open("/dev/null", O_RDONLY));
    int out = above(output >= 0 ? output : ::open("/dev/null", O_WRONLY));
    if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(out, STDERR_FILENO) < 0) {
      error = errno;
    }
  }
  if (error == 0) {
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, envp);
    error = errno;
  }
  static_cast<void>(retryOnInterrupt([&] { return ::write(report, &error, sizeof error); }));
  ::_exit(127);
}

// Starts the program as DosHostSpawn::run says, with fork and exec rather
// than posix_spawn, which cannot make the child die with its parent. 0, or
// the errno of the failure (a failed exec of the child included).
int startChild(const std::string& path, const std::vector<std::string>& args,
               const std::vector<std::string>& environment, bool withInput, bool withOutput,
               StartedChild& child) {
  std::vector<char*> argv = pointerList(args);
  std::vector<char*> envp = pointerList(environment);
  Pipe input, output, report;
  if (withInput && ::pipe2(input.ends, O_CLOEXEC) != 0) return errno;
  if (withOutput && ::pipe2(output.ends, O_CLOEXEC) != 0) return errno;
  if (::pipe2(report.ends, O_CLOEXEC) != 0) return errno;
  // No handler of doscmd's runs in the child before its signals are reset.
  sigset_t all, before;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    becomeChild(path.c_str(), argv.data(), envp.data(), input.ends[0], output.ends[1],
                report.ends[1], parent);
  }
  int forkError = errno;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return forkError;
  ::close(report.take(1));
  int error = 0;
  const ssize_t got =
      retryOnInterrupt([&] { return ::read(report.ends[0], &error, sizeof error); });
  if (got == static_cast<ssize_t>(sizeof error)) {
    waitForChild(pid);
    return error;
  }
  child.pid = pid;
  child.input = input.take(1);
  child.output = output.take(0);
  return 0;
}

// A descriptor that becomes readable when the child ends (-1 where the
// kernel has none): a pause between reads is cut short by the end.
int openEndOf(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Waits up to 2 ms, less when the child ends meanwhile.
void pause(int end) {
  if (end < 0) {
    ::usleep(2000);
    return;
  }
  pollfd fd = {end, POLLIN, 0};
  ::poll(&fd, 1, 2);
}

// Feeds the child's input and reads its output until both are done: the
// two at once, so that neither side can wait for the other.
void exchange(const StartedChild& child, std::string_view input,
              const std::function<void(std::string_view)>& onOutput) {
  int in = child.input;
  int out = child.output;
  // Only a reader that pauses needs to see the end.
  int end = out >= 0 ? openEndOf(child.pid) : -1;
  if (in >= 0) ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) | O_NONBLOCK);
  std::size_t fed = 0;
  std::array<char, 16 * 1024> buffer;
  while (in >= 0 || out >= 0) {
    if (in >= 0 && fed == input.size()) {
      ::close(in);
      in = -1;
      continue;
    }
    pollfd fds[2] = {{in, POLLOUT, 0}, {out, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in >= 0 && fds[0].revents != 0) {
      ssize_t put = ::write(in, input.data() + fed, input.size() - fed);
      if (put > 0) {
        fed += static_cast<std::size_t>(put);
      } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
        fed = input.size();  // it reads no more (EPIPE): the rest is not wanted
      }
    }
    if (out >= 0 && fds[1].revents != 0) {
      ssize_t got = ::read(out, buffer.data(), buffer.size());
      if (got > 0) {
        if (onOutput) onOutput(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        // A program that writes a line per file wakes this process once
        // per pause rather than once per line; a pause goes unseen, and
        // the program's end is not waited out.
        if (in < 0) pause(end);
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(out);
        out = -1;
      }
    }
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  if (end >= 0) ::close(end);
}

class PosixDosHostSpawn final : public DosHostSpawn {
 public:
  std::optional<std::string> findProgram(std::string_view name) override {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
      std::size_t colon = folders.find(':');
      std::string_view folder = folders.substr(0, colon);
      folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
      if (folder.empty() || folder[0] != '/') continue;
      std::string candidate = std::string(folder) + "/" + std::string(name);
      if (isExecutableFile(candidate)) return candidate;
    }
    std::string fallback = "/usr/bin/" + std::string(name);
    if (isExecutableFile(fallback)) return fallback;
    return std::nullopt;
  }

  HostRunEnd run(const HostRun& run) override {
    std::vector<std::string> argv = {run.program.substr(run.program.rfind('/') + 1)};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
      if (!isUnset(*entry, run.unset)) environment.emplace_back(*entry);
    }
    StartedChild child;
    if (int error = startChild(run.program, argv, environment, run.input.has_value(),
                               static_cast<bool>(run.onOutput), child)) {
      return HostRunEnd{HostRunEnd::How::notStarted, error};
    }
    forwardSignalsTo(child.pid);
    exchange(child, run.input ? *run.input : std::string_view(), run.onOutput);
    // Signals go to the child until it has ended, and stop before it is
    // reaped: its number could belong to another process after that.
    siginfo_t ended;
    while (::waitid(P_PID, static_cast<id_t>(child.pid), &ended, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    forwardSignalsTo(-1);
    ChildExit end = waitForChild(child.pid);
    return HostRunEnd{end.bySignal ? HostRunEnd::How::bySignal : HostRunEnd::How::ended, end.code};
  }
};

}  // namespace

DosHostSpawn& systemDosHostSpawn() {
  static PosixDosHostSpawn spawn;
  return spawn;
}

}  // namespace archset
