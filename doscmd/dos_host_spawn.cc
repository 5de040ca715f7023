#include "doscmd/dos_host_spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

  bool run(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& unset) override {
    std::string argv0 = program.substr(program.rfind('/') + 1);
    std::vector<char*> argv;
    argv.push_back(argv0.data());
    std::vector<std::string> argCopies(args);
    for (std::string& arg : argCopies)
      argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<char*> envp;
    for (char** entry = environ; entry && *entry; ++entry) {
      if (!isUnset(*entry, unset)) envp.push_back(*entry);
    }
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0) return false;
    sigset_t all, none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int failed = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attr);
    if (failed != 0) return false;

    int status = 0;
    retryOnInterrupt([&] { return ::waitpid(pid, &status, 0); });
    return true;  // how it ended is the program's own business
  }
};

}  // namespace

DosHostSpawn& systemDosHostSpawn() {
  static PosixDosHostSpawn spawn;
  return spawn;
}

void ignoreBreakSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, nullptr);
  ::sigaction(SIGQUIT, &ignore, nullptr);
}

}  // namespace archset
