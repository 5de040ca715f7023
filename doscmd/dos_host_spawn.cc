#include "doscmd/dos_host_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "doscmd/dos_host_signals.h"
#include "platform/posix_process.h"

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
    using Stream = SpawnRequest::Stream;
    SpawnRequest request;
    request.path = run.program;
    request.argv.push_back(run.program.substr(run.program.rfind('/') + 1));
    request.argv.insert(request.argv.end(), run.args.begin(), run.args.end());
    for (char** entry = environ; entry && *entry; ++entry) {
      if (!isUnset(*entry, run.unset)) request.environment.emplace_back(*entry);
    }
    sigfillset(&request.toDefault);
    sigemptyset(&request.mask);
    request.input = run.input ? Stream::pipe : Stream::nothing;
    request.output = run.onOutput ? Stream::pipe : Stream::nothing;
    request.newSession = true;

    StartedChild child;
    if (spawnChild(request, child) != 0) return HostRunEnd{};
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
