#include "doscmd/dos_host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "doscmd/dos_host_signals.h"
#include "doscmd/local_time.h"
#include "platform/retry.h"

namespace archset {
namespace {

// "/" kWorkNamePrefix "XXXXXX", for mkdtemp and mkostemp.
constexpr char kWorkPrefix[] = "/.doscmd-XXXXXX";

// What a work folder that holds a target's folders on their way into it
// holds too: a symbolic link to the target's name (in the work folder's
// parent). A work name, which no archive entry can take.
constexpr char kReturnNote[] = ".doscmd-return";

HostResult resultOf(int error) {
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
      return HostResult::exists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // a file-size limit (SIGXFSZ is ignored)
      return HostResult::noSpace;
    case EWOULDBLOCK:
      return HostResult::busy;
    case EMFILE:
    case ENFILE:
      return HostResult::noDescriptors;
    case EINTR:
      return HostResult::interrupted;
    default:
      return HostResult::failed;
  }
}

// The names of the extended attributes of the entry open at `fd`, each
// ended by a NUL; "" where the file system keeps none; nullopt when they
// cannot be read.
std::optional<std::string> attributeNames(int fd) {
  for (;;) {
    ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional<std::string>("") : std::nullopt;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::flistxattr(fd, names.data(), names.size());
    if (size >= 0) {
      names.resize(static_cast<std::size_t>(size));
      return names;
    }
    if (errno != ERANGE) return std::nullopt;  // ERANGE: one was added meanwhile
  }
}

std::vector<std::string_view> splitNames(std::string_view names) {
  std::vector<std::string_view> split;
  for (std::size_t at = 0; at < names.size();) {
    std::size_t end = names.find('\0', at);
    if (end == std::string_view::npos) end = names.size();
    if (end > at) split.push_back(names.substr(at, end - at));
    at = end + 1;
  }
  return split;
}

// Gives the folder open at `to` exactly the extended attributes of the one
// open at `from`: its access and default ACLs (system.posix_acl_access,
// system.posix_acl_default), the user's own attributes and the system's.
// What `to` has that `from` has not (an ACL inherited from its parent) goes.
// false when one cannot be read, set or removed: `to` is then not a faithful
// stand-in for `from`.
bool copyAttributes(int from, int to) {
  std::optional<std::string> wanted = attributeNames(from);
  std::optional<std::string> had = attributeNames(to);
  if (!wanted || !had) return false;
  const std::vector<std::string_view> keep = splitNames(*wanted);
  for (std::string_view name : splitNames(*had)) {
    if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    if (::fremovexattr(to, std::string(name).c_str()) != 0 && errno != ENODATA) return false;
  }
  for (std::string_view view : keep) {
    const std::string name(view);
    std::string value;
    for (;;) {
      ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
      if (size < 0) return false;
      value.resize(static_cast<std::size_t>(size));
      size = ::fgetxattr(from, name.c_str(), value.data(), value.size());
      if (size >= 0) {
        value.resize(static_cast<std::size_t>(size));
        break;
      }
      if (errno != ERANGE) return false;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// The path of the entry `name` of `folder`.
std::string pathIn(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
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
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
  if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st;
  if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(fromFolder, from, toFolder, to);
}

int renameNoReplace(const char* from, const char* to) {
  return renameNoReplace(AT_FDCWD, from, AT_FDCWD, to);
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
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Opens a file to read by a physical path without following a symbolic
// link anywhere in it (one swapped in for a folder since the path was
// found fails with ELOOP). Where the kernel lacks openat2, only the last
// name is guarded.
int openPhysical(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  open_how how{};
  how.flags = kFlags;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(retryOnInterrupt(
      [&] { return ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how); }));
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
  return retryOnInterrupt([&] { return ::open(path.c_str(), kFlags); });
}

// Appends one regular file to out. Returns 0 or the errno of the failure.
int appendFile(const std::string& source, int out, struct stat* sourceStat) {
  Descriptor in(openPhysical(source));
  if (in.get() < 0) return errno;
  if (::fstat(in.get(), sourceStat) != 0) return errno;
  if (!S_ISREG(sourceStat->st_mode)) return EINVAL;
  // Never a file that another program is writing: it would be half of it.
  if (retryOnInterrupt([&] { return ::flock(in.get(), LOCK_SH | LOCK_NB); }) != 0) return errno;
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    if (pendingSignal() != 0) return EINTR;
    ssize_t got = retryOnInterrupt([&] { return ::read(in.get(), buffer.data(), buffer.size()); });
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (!writeAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      return errno;
    }
  }
}

// Takes this process's mark (an exclusive lock) on a work entry just made,
// and checks that no other run removed it as abandoned before the lock was
// taken. false: it is gone, make another.
bool markAsOurs(int fd, const std::string& path) {
  if (retryOnInterrupt([&] { return ::flock(fd, LOCK_EX); }) != 0) return false;
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A new work file beside `to`, marked as ours; -1 with errno on failure.
int makeWorkFile(const std::string& to, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = parentOf(to) + kWorkPrefix;
    int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (markAsOurs(fd, path)) return fd;
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// A host failure in the words of the ZIP code's files.
zip::HostError hostErrorOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // a file-size limit (SIGXFSZ is ignored)
      return zip::HostError::diskFull;
    case EMFILE:
    case ENFILE:
      return zip::HostError::tooManyFiles;
    case ENOENT:
      return zip::HostError::notFound;
    case EACCES:
    case EPERM:
      return zip::HostError::accessDenied;
    default:
      return zip::HostError::other;
  }
}

class PosixInputFile final : public zip::InputFile {
 public:
  PosixInputFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::optional<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t count) override {
    ssize_t got = retryOnInterrupt(
        [&] { return ::pread(fd_.get(), into, count, static_cast<off_t>(offset)); });
    if (got < 0) return std::nullopt;
    return static_cast<std::size_t>(got);
  }

 private:
  Descriptor fd_;
  std::uint64_t size_;
};

class PosixOutputFile final : public zip::OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  zip::HostError write(std::string_view bytes) override {
    return writeAll(fd_.get(), bytes) ? zip::HostError::none : hostErrorOf(errno);
  }
  zip::HostError writeAt(std::uint64_t offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t put = retryOnInterrupt([&] {
        return ::pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
      });
      if (put <= 0) return put < 0 ? hostErrorOf(errno) : zip::HostError::other;
      bytes.remove_prefix(static_cast<std::size_t>(put));
      offset += static_cast<std::uint64_t>(put);
    }
    return zip::HostError::none;
  }
  zip::HostError finish(std::optional<zip::DosStamp> stamp, bool flush) override {
    if (stamp) {
      struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(secondsOfLocal(*stamp)), 0}};
      ::futimens(fd_.get(), times);  // a date that cannot be kept is no failure
    }
    if (flush && retryOnInterrupt([&] { return ::fsync(fd_.get()); }) != 0) {
      return hostErrorOf(errno);
    }
    // A delayed write that failed is reported by close.
    int fd = fd_.release();
    return ::close(fd) == 0 || errno == EINTR ? zip::HostError::none : hostErrorOf(errno);
  }

 private:
  Descriptor fd_;
};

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
    entry.link = S_ISLNK(st.st_mode);
  }

  std::optional<std::vector<HostEntry>> list(const std::string& folder) override {
    return entriesOf(openFolder(folder));
  }

  std::optional<HostEntry> entry(const std::string& folder, const std::string& name) override {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
      return std::nullopt;
    }
    struct stat st;
    std::string path = pathIn(folder, name);
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    HostEntry found{name};
    describe(st, found);
    if (found.kind == HostKind::file) {
      found.size = static_cast<std::uint64_t>(st.st_size);
      found.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec);
      found.writable = (st.st_mode & 0222) != 0;
      found.uid = st.st_uid;
      found.gid = st.st_gid;
    }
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
    std::string work;
    Descriptor out(makeWorkFile(to, work));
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
    // Put in place while still marked as ours (fsync has reported the
    // delayed writes): closing first would let another run take it for
    // abandoned.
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

  std::optional<std::string> makePrivateFolder(const std::string& inside,
                                               HostResult* failure = nullptr) override {
    if (failure) *failure = HostResult::failed;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = inside + kWorkPrefix;
      if (!::mkdtemp(path.data())) {
        if (failure) *failure = resultOf(errno);
        return std::nullopt;
      }
      int fd = retryOnInterrupt(
          [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW); });
      if (fd >= 0 && markAsOurs(fd, path)) {
        marks_[path] = fd;
        return path;
      }
      if (fd < 0) {
        // Unmarked, it would be taken for abandoned: it goes now.
        const int error = errno;
        ::rmdir(path.c_str());
        if (failure) *failure = resultOf(error);
        return std::nullopt;
      }
      ::close(fd);
    }
    return std::nullopt;
  }

  bool removeAbandoned(const std::string& folder, const std::string& name) override {
    if (!isWorkName(name)) return false;
    std::string path = pathIn(folder, name);
    // A note that a killed run left in its target once its work was in
    // place: it guards nothing any more.
    struct stat st;
    if (name == kReturnNote) {
      return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) == 0;
    }
    Descriptor entry(retryOnInterrupt([&] {
      return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    if (entry.get() < 0) return false;
    if (::fstat(entry.get(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
      return false;
    }
    // Its maker holds the lock for as long as it lives.
    if (::flock(entry.get(), LOCK_EX | LOCK_NB) != 0) return false;
    if (S_ISDIR(st.st_mode) && !putFoldersBack(entry.get(), folder)) return false;
    removeTree(path);
    return true;
  }

  LinkEnd followLink(const std::string& path, const std::string& root) override {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    if (!real) return LinkEnd{};
    std::string target = real.get();
    struct stat st;
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return LinkEnd{};
    std::string inside = root.ends_with('/') ? root : root + "/";
    if (!target.starts_with(inside)) return LinkEnd{LinkEnd::Kind::outside, target};
    return LinkEnd{LinkEnd::Kind::file, target};
  }

  HostResult moveFile(const std::string& from, const std::string& to, bool replace) override {
    int moved =
        replace ? ::rename(from.c_str(), to.c_str()) : renameNoReplace(from.c_str(), to.c_str());
    return moved == 0 ? HostResult::done : resultOf(errno);
  }

  std::vector<HostResult> moveFiles(const std::string& fromFolder, const std::string& toFolder,
                                    const std::vector<FileMove>& moves) override {
    Descriptor from(openFolderToName(fromFolder));
    Descriptor to(from.get() < 0 ? -1 : openFolderToName(toFolder));
    // Nothing is tried when a folder cannot be opened: the first move is
    // the failure, the one result.
    if (to.get() < 0) {
      HostResult failure = resultOf(errno);
      if (moves.empty()) return {};
      return {failure};
    }
    std::vector<HostResult> results;
    results.reserve(moves.size());
    for (const FileMove& move : moves) {
      int moved = move.replace
                      ? exchange(from.get(), move.from.c_str(), to.get(), move.to.c_str())
                      : renameNoReplace(from.get(), move.from.c_str(), to.get(), move.to.c_str());
      results.push_back(moved == 0 ? HostResult::done : resultOf(errno));
      if (moved != 0) break;
    }
    return results;
  }

  bool flushToDisk(const std::string& folder, const std::vector<std::string>& names) override {
    // Opened for reading, so that it serves syncfs as well as openat.
    Descriptor at(openFolder(folder));
    if (at.get() < 0) return false;
    if (names.size() > 1) return retryOnInterrupt([&] { return ::syncfs(at.get()); }) == 0;
    for (const std::string& name : names) {
      Descriptor file(retryOnInterrupt([&] {
        return ::openat(at.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      }));
      if (file.get() < 0 || retryOnInterrupt([&] { return ::fdatasync(file.get()); }) != 0) {
        return false;
      }
    }
    return true;
  }

  std::unique_ptr<zip::InputFile> openFile(const std::string& path, HostResult* failure) override {
    Descriptor in(openPhysical(path));
    struct stat st;
    int error = 0;
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) {
      error = errno;
    } else if (!S_ISREG(st.st_mode)) {
      error = EINVAL;
    } else if (retryOnInterrupt([&] { return ::flock(in.get(), LOCK_SH | LOCK_NB); }) != 0) {
      error = errno;  // another program is writing it
    }
    if (error != 0) {
      if (failure) *failure = resultOf(error);
      return nullptr;
    }
    return std::make_unique<PosixInputFile>(in.release(), static_cast<std::uint64_t>(st.st_size));
  }

  std::unique_ptr<zip::OutputFile> createFile(const std::string& path,
                                              HostResult* failure) override {
    int fd = retryOnInterrupt([&] {
      return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    0666);
    });
    if (fd < 0) {
      if (failure) *failure = resultOf(errno);
      return nullptr;
    }
    return std::make_unique<PosixOutputFile>(fd);
  }

  std::optional<std::uint64_t> fileSize(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::optional<std::string> readBytes(const std::string& path, std::uint64_t offset,
                                       std::size_t size) override {
    Descriptor in(openPhysical(path));
    if (in.get() < 0) return std::nullopt;
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      ssize_t n = retryOnInterrupt([&] {
        return ::pread(in.get(), bytes.data() + got, size - got, static_cast<off_t>(offset + got));
      });
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

  HostResult setModeAndTime(const std::string& path, std::optional<std::uint32_t> mode,
                            bool readOnly, std::int64_t modified) override {
    Descriptor file(retryOnInterrupt([&] {
      return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    }));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0) return resultOf(errno);
    if (!S_ISREG(st.st_mode)) return HostResult::failed;
    struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(modified), 0}};
    ::futimens(file.get(), times);  // a date that cannot be kept is no failure
    mode_t bits = mode ? static_cast<mode_t>(*mode & 0777) : st.st_mode & 0777;
    if (readOnly) bits &= ~static_cast<mode_t>(0222);
    return ::fchmod(file.get(), bits) == 0 ? HostResult::done : resultOf(errno);
  }

  HostResult giveOwner(const std::string& folder, const std::string& name, std::uint32_t uid,
                       std::uint32_t gid) override {
    if (user_ != 0) return HostResult::done;
    // A file this process made is its own already, and of its group unless
    // the folder passes its own group on (set-group-ID).
    if (uid == user_ && gid == group_ && !passesGroupOn(folder)) return HostResult::done;
    const uid_t user = knownUser(uid) ? uid : static_cast<uid_t>(-1);
    const gid_t group = knownGroup(gid) ? gid : static_cast<gid_t>(-1);
    if (user == static_cast<uid_t>(-1) && group == static_cast<gid_t>(-1)) return HostResult::done;
    const std::string path = pathIn(folder, name);
    return ::lchown(path.c_str(), user, group) == 0 ? HostResult::done : resultOf(errno);
  }

  bool sameFileSystem(const std::string& a, const std::string& b) override {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
  }

  bool replaceFolder(const std::string& work, const std::string& target) override {
    // Both by descriptor from here on: each stays the folder it was, under
    // whichever name the exchange gives it.
    Descriptor old(openFolder(target));
    Descriptor made(old.get() < 0 ? -1 : openFolder(work));
    struct stat was, now;
    if (made.get() < 0 || ::fstat(old.get(), &was) != 0 || ::fstat(made.get(), &now) != 0) {
      return false;
    }
    std::optional<std::vector<std::string>> folders = onlyFolders(old.get());
    if (!folders) return false;
    if ((now.st_uid != was.st_uid || now.st_gid != was.st_gid) &&
        ::fchown(made.get(), was.st_uid, was.st_gid) != 0) {
      return false;
    }
    if (::fchmod(made.get(), was.st_mode & 07777) != 0) return false;
    // The target's ACLs and extended attributes go with it: set after the
    // mode, so that its group bits stay the ACL's mask and the owning
    // group keeps its own entry.
    if (!copyAttributes(old.get(), made.get())) {
      ::fchmod(made.get(), now.st_mode & 07777);
      return false;
    }

    // Until the work is in place, its note names the target, so that a
    // cleanup after a crash puts the folders back (removeAbandoned).
    std::size_t moved = 0;
    auto undo = [&] {
      for (std::size_t i = moved; i-- > 0;) {
        const char* name = (*folders)[i].c_str();
        renameNoReplace(made.get(), name, old.get(), name);
      }
      ::unlinkat(made.get(), kReturnNote, 0);
      ::fchmod(made.get(), now.st_mode & 07777);
      return false;
    };
    if (!folders->empty()) {
      const std::string name = target.substr(target.rfind('/') + 1);
      if (::symlinkat(name.c_str(), made.get(), kReturnNote) != 0) return undo();
      for (; moved < folders->size(); ++moved) {
        const char* folder = (*folders)[moved].c_str();
        if (renameNoReplace(old.get(), folder, made.get(), folder) != 0) return undo();
      }
    }
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
      return undo();
    }
    // The old target is now at `work`. Something put into it since it was
    // read is not lost: it is not empty, and the two go back.
    if (::unlinkat(AT_FDCWD, work.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      ::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
      return undo();
    }
    ::unlinkat(made.get(), kReturnNote, 0);  // gone already where a cleanup took it
    return true;
  }

  void removeTree(const std::string& path) override {
    removeBelow(AT_FDCWD, path.c_str());
    if (auto mark = marks_.find(path); mark != marks_.end()) {
      ::close(mark->second);
      marks_.erase(mark);
      // A folder that could not be opened while every descriptor was taken
      // (RLIMIT_NOFILE) can be once the mark has given its own back.
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0) removeBelow(AT_FDCWD, path.c_str());
    }
  }

 private:
  static int openFolder(const std::string& path) {
    return retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  }

  // A folder only to name its entries by (renameat): it need not be
  // readable.
  static int openFolderToName(const std::string& path) {
    return retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  }

  // The entries of the folder open at `fd`, as list() gives them; the
  // descriptor is closed. nullopt when it is -1 or cannot be read.
  static std::optional<std::vector<HostEntry>> entriesOf(int fd) {
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
      if (fd >= 0) ::close(fd);
      return std::nullopt;
    }
    ::rewinddir(dir);  // from the start, whatever `fd` was used for
    std::vector<HostEntry> entries;
    for (;;) {
      errno = 0;
      const dirent* d = ::readdir(dir);
      if (!d) break;
      std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      HostEntry entry{std::string(name)};
      if (d->d_type == DT_REG) {
        entry.kind = HostKind::file;
      } else if (d->d_type == DT_DIR) {
        entry.kind = HostKind::folder;
      } else if (d->d_type == DT_LNK) {
        entry.link = true;
      } else if (d->d_type == DT_UNKNOWN) {  // a file system that does not say
        struct stat st;
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) describe(st, entry);
        entry.executable = false;
      }
      entries.push_back(std::move(entry));
    }
    const bool whole = errno == 0;
    ::closedir(dir);
    if (!whole) return std::nullopt;
    return entries;
  }

  // The names of the folders that the folder open at `fd` holds; nullopt
  // when it holds anything else (a link, a work entry of a run) or cannot
  // be read.
  static std::optional<std::vector<std::string>> onlyFolders(int fd) {
    std::optional<std::vector<HostEntry>> entries = entriesOf(::dup(fd));
    if (!entries) return std::nullopt;
    std::vector<std::string> folders;
    for (HostEntry& entry : *entries) {
      if (entry.kind != HostKind::folder || isWorkName(entry.name)) return std::nullopt;
      folders.push_back(std::move(entry.name));
    }
    return folders;
  }

  // For an abandoned work folder open at `work` inside `parent`: when its
  // note names a target, the folders it holds go back into that target.
  // Whether the work folder can go: it held no note, or all went back.
  static bool putFoldersBack(int work, const std::string& parent) {
    std::array<char, NAME_MAX + 1> name;
    ssize_t length = ::readlinkat(work, kReturnNote, name.data(), name.size());
    if (length < 0) return errno == ENOENT;
    std::string_view target(name.data(), static_cast<std::size_t>(length));
    if (target.empty() || target.size() > NAME_MAX || target == "." || target == ".." ||
        target.find('/') != std::string_view::npos) {
      return false;  // not a note of ours: whatever it holds is kept
    }
    Descriptor into(openFolder(pathIn(parent, std::string(target))));
    std::optional<std::vector<HostEntry>> entries;
    if (into.get() >= 0) entries = entriesOf(::dup(work));
    if (!entries) return false;
    bool allBack = true;
    for (const HostEntry& entry : *entries) {
      if (entry.kind != HostKind::folder) continue;
      const char* folder = entry.name.c_str();
      if (renameNoReplace(work, folder, into.get(), folder) != 0) allBack = false;
    }
    return allBack;
  }

  // Removes the entry `name` of the folder `at`, a folder with all it holds.
  static void removeBelow(int at, const char* name) {
    if (::unlinkat(at, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (DIR* dir = ::fdopendir(fd)) {
      std::vector<std::string> names;
      while (const dirent* d = ::readdir(dir)) {
        std::string_view entry = d->d_name;
        if (entry != "." && entry != "..") names.emplace_back(entry);
      }
      for (const std::string& entry : names)
        removeBelow(fd, entry.c_str());
      ::closedir(dir);
    } else {
      ::close(fd);
    }
    ::unlinkat(at, name, AT_REMOVEDIR);
  }

  // rename(2) that keeps what it replaces: the two entries trade places.
  // Where the file system cannot exchange, a plain rename over it.
  static int exchange(int fromFolder, const char* from, int toFolder, const char* to) {
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_EXCHANGE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    return ::renameat(fromFolder, from, toFolder, to);
  }

  // Whether the host has a user (a group) of this number, as its files
  // /etc/passwd and /etc/group say: read once, and without the name
  // service libraries, which a program linked statically cannot load.
  bool knownUser(std::uint32_t uid) {
    if (!users_) users_ = idsOf("/etc/passwd");
    return users_->count(uid) != 0;
  }
  bool knownGroup(std::uint32_t gid) {
    if (!groups_) groups_ = idsOf("/etc/group");
    return groups_->count(gid) != 0;
  }

  // The numbers in the third field of each line of a table such as
  // /etc/passwd ("name:password:number:..."); none when it cannot be read.
  static std::set<std::uint32_t> idsOf(const char* path) {
    std::set<std::uint32_t> ids;
    std::unique_ptr<FILE, decltype(&::fclose)> file(::fopen(path, "re"), &::fclose);
    if (!file) return ids;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (::getline(&line, &capacity, file.get()) >= 0) {
      std::string_view fields = line;
      for (int skip = 0; skip < 2; ++skip) {
        std::size_t colon = fields.find(':');
        fields = colon == std::string_view::npos ? std::string_view() : fields.substr(colon + 1);
      }
      std::uint64_t id = 0;
      std::size_t digits = 0;
      while (digits < fields.size() && digits < 10 && fields[digits] >= '0' &&
             fields[digits] <= '9') {
        id = id * 10 + static_cast<std::uint64_t>(fields[digits] - '0');
        ++digits;
      }
      if (digits > 0 && digits < fields.size() && fields[digits] == ':' && id <= 0xffffffffu) {
        ids.insert(static_cast<std::uint32_t>(id));
      }
    }
    ::free(line);
    return ids;
  }

  // Whether a folder has the set-group-ID bit; the last folder asked
  // about is remembered.
  bool passesGroupOn(const std::string& folder) {
    if (folder != groupFolder_) {
      struct stat st;
      groupFolder_ = folder;
      groupPassedOn_ = ::lstat(folder.c_str(), &st) != 0 || (st.st_mode & S_ISGID) != 0;
    }
    return groupPassedOn_;
  }

  const uid_t user_ = ::geteuid();
  const gid_t group_ = ::getegid();
  std::string groupFolder_;
  bool groupPassedOn_ = false;
  std::optional<std::set<std::uint32_t>> users_;
  std::optional<std::set<std::uint32_t>> groups_;
  std::map<std::string, int> marks_;  // work folders made, and the fd that holds the lock
};

}  // namespace

DosHostFs& systemDosHostFs() {
  static PosixDosHostFs fileSystem;
  return fileSystem;
}

}  // namespace archset
