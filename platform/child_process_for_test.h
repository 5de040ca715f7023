#pragma once

// Test-only: runs a piece of a test in a forked child process, so that what
// it changes about the process (user, resource limits, signal dispositions)
// ends with it, and gives the parent what the child wrote or returned.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace archset {

// How a child ended: what came through its pipe, and its status as waitpid
// gives it.
struct ChildEnd {
  std::string output;
  int status = 0;
};

// Runs body in a forked child that is given the writing end of a pipe; the
// parent reads the pipe to its end and waits for the child. A body that
// returns ends the child with exit code 99.
inline ChildEnd inChildWithPipe(const std::function<void(int pipeFd)>& body) {
  ChildEnd end;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {"<pipe failed>", -1};
  // What the test runner has buffered would otherwise be written twice,
  // once by the child into its pipe.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return {"<fork failed>", -1};
  if (pid == 0) {
    ::close(pipeFds[0]);
    body(pipeFds[1]);
    ::_exit(99);
  }
  ::close(pipeFds[1]);
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    end.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  return end;
}

// Runs body in a forked child whose standard output is the pipe.
inline ChildEnd inChild(const std::function<void()>& body) {
  return inChildWithPipe([&](int pipeFd) {
    ::dup2(pipeFd, STDOUT_FILENO);
    ::close(pipeFd);
    body();
  });
}

// The text body returned in the child. A child that threw or ended in any
// other way gives a text that says so, which no test expects.
inline std::string runInChild(const std::function<std::string()>& body) {
  ChildEnd end = inChildWithPipe([&](int pipeFd) {
    std::string result;
    try {
      result = body();
    } catch (...) {
      result = "<child threw>";
    }
    std::size_t done = 0;
    while (done < result.size()) {
      ssize_t n = ::write(pipeFd, result.data() + done, result.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  });
  if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) end.output += "<child died>";
  return end.output;
}

// In a child: whether the process is root, whose file access the permission
// bits do not limit.
inline bool isRoot() {
  return ::geteuid() == 0;
}

// In a child running as root: becomes user and group 65534 (nobody) with no
// supplementary groups, for good. False when that was refused.
inline bool becomeNobody() {
  constexpr uid_t kNobody = 65534;
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
         ::setresuid(kNobody, kNobody, kNobody) == 0;
}

// In a child: no file may grow beyond bytes; a write past it takes what fits
// and then fails with EFBIG instead of raising SIGXFSZ.
inline bool limitFileSize(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// In a child: the descriptors now open are all it may have; the next open
// fails with EMFILE.
inline bool allowNoMoreFiles() {
  int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe < 0) return false;
  ::close(probe);  // probe was the lowest free descriptor
  rlimit limit{static_cast<rlim_t>(probe), static_cast<rlim_t>(probe)};
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace archset
