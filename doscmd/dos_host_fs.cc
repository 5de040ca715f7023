#include "doscmd/dos_host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <memory>

#include "platform/retry.h"

namespace archset {
namespace {

constexpr char kWorkPrefix[] = "/.doscmd-XXXXXX";

HostResult resultOf(int error) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
      return HostResult::exists;
    case ENOSPC:
    case EDQUOT:
      return HostResult::noSpace;
    default:
      return HostResult::failed;
  }
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// rename(2) that refuses to replace an entry. RENAME_NOREPLACE where the
// file system has it; elsewhere a look first (no other writer is expected
// in the folders this works on).
int renameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st;
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports close(2)'s failure (the last delayed write).
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

// Appends one regular file to out. Returns 0 or the errno of the failure.
int appendFile(const std::string& source, int out, struct stat* sourceStat) {
  Descriptor in(retryOnInterrupt([&] {
    return ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }));
  if (in.get() < 0) return errno;
  if (::fstat(in.get(), sourceStat) != 0) return errno;
  if (!S_ISREG(sourceStat->st_mode)) return EINVAL;
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    ssize_t got = retryOnInterrupt([&] { return ::read(in.get(), buffer.data(), buffer.size()); });
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (!writeAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      return errno;
    }
  }
}

class PosixDosHostFs final : public DosHostFs {
 public:
  std::optional<std::string> currentFolder() override {
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd || cwd.get()[0] != '/') return std::nullopt;  // "(unreachable)..."
    return std::string(cwd.get());
  }

  std::optional<std::string> realFolder(const std::string& path) override {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    if (!real) return std::nullopt;
    struct stat st;
    if (::stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return std::string(real.get());
  }

  static void describe(const struct stat& st, HostEntry& entry) {
    if (S_ISREG(st.st_mode)) {
      entry.kind = HostKind::file;
      entry.executable = (st.st_mode & 0111) != 0;
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = HostKind::folder;
    }
  }

  std::vector<HostEntry> list(const std::string& folder) override {
    std::vector<HostEntry> entries;
    int fd = retryOnInterrupt(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0) return entries;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return entries;
    }
    while (const dirent* d = ::readdir(dir)) {
      std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      HostEntry entry{std::string(name)};
      if (d->d_type == DT_REG) {
        entry.kind = HostKind::file;
      } else if (d->d_type == DT_DIR) {
        entry.kind = HostKind::folder;
      } else if (d->d_type == DT_UNKNOWN) {  // a file system that does not say
        struct stat st;
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) describe(st, entry);
        entry.executable = false;
      }
      entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
  }

  std::optional<HostEntry> entry(const std::string& folder, const std::string& name) override {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
      return std::nullopt;
    }
    struct stat st;
    std::string path = folder.ends_with('/') ? folder + name : folder + "/" + name;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    HostEntry found{name};
    describe(st, found);
    return found;
  }

  HostResult removeFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? HostResult::done : resultOf(errno);
  }

  HostResult makeFolder(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0 ? HostResult::done : resultOf(errno);
  }

  HostResult copyFiles(const std::vector<std::string>& from, const std::string& to,
                       bool replace) override {
    std::string work = parentOf(to) + kWorkPrefix;
    Descriptor out(::mkostemp(work.data(), O_CLOEXEC));
    if (out.get() < 0) return resultOf(errno);

    int error = 0;
    struct stat first {};
    for (std::size_t i = 0; i < from.size() && error == 0; ++i) {
      struct stat st {};
      error = appendFile(from[i], out.get(), &st);
      if (i == 0) first = st;
    }
    if (error == 0 && !from.empty()) {
      if (::fchmod(out.get(), first.st_mode & 0777 & ~currentUmask()) != 0) error = errno;
    }
    if (error == 0 && from.size() == 1) {
      const struct timespec times[2] = {first.st_atim, first.st_mtim};
      ::futimens(out.get(), times);  // a date that cannot be kept is no failure
    }
    if (error == 0 && retryOnInterrupt([&] { return ::fsync(out.get()); }) != 0) error = errno;
    if (error == 0 && !out.close()) error = errno;
    if (error == 0) {
      int moved =
          replace ? ::rename(work.c_str(), to.c_str()) : renameNoReplace(work.c_str(), to.c_str());
      if (moved != 0) error = errno;
    }
    if (error != 0) {
      ::unlink(work.c_str());
      return resultOf(error);
    }
    return HostResult::done;
  }

  bool sameFile(const std::string& a, const std::string& b) override {
    struct stat sa, sb;
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

  std::optional<std::string> makePrivateFolder(const std::string& inside) override {
    std::string path = inside + kWorkPrefix;
    if (!::mkdtemp(path.data())) return std::nullopt;
    return path;
  }

  HostResult moveFile(const std::string& from, const std::string& to, bool replace) override {
    int moved =
        replace ? ::rename(from.c_str(), to.c_str()) : renameNoReplace(from.c_str(), to.c_str());
    return moved == 0 ? HostResult::done : resultOf(errno);
  }

  void removeTree(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      for (const HostEntry& entry : list(path))
        removeTree(path + "/" + entry.name);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }
};

}  // namespace

DosHostFs& systemDosHostFs() {
  static PosixDosHostFs fileSystem;
  return fileSystem;
}

}  // namespace archset
