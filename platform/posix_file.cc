#include "platform/posix_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/retry.h"
#include "platform/signals_held.h"

namespace archset {

FileError fileErrorOf(int systemError) {
  switch (systemError) {
    case 0:
      return FileError::none;
    case ENOENT:
      return FileError::notFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FileError::pathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return FileError::accessDenied;
    case EWOULDBLOCK:
    case ETXTBSY:
    case ENOLCK:
      return FileError::sharingViolation;
    case EROFS:
      return FileError::writeProtected;
    case EMFILE:
    case ENFILE:
      return FileError::tooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return FileError::diskFull;
    case EFBIG:
      return FileError::fileTooLarge;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      return FileError::notReady;
    case EMEDIUMTYPE:
      return FileError::unknownMedium;
    case EIO:
      return FileError::ioError;
    case EREMOTEIO:
    case EUCLEAN:
    case EBADMSG:
      return FileError::damagedData;
    default:
      return FileError::other;
  }
}

namespace {

FileStatus failed(int systemError, FileStep step) {
  return FileStatus{fileErrorOf(systemError), step, systemError};
}

FileStatus notAFile(FileStep step) {
  return FileStatus{FileError::notAFile, step, 0};
}

class PosixFile final : public File {
 public:
  // closeStep: the step a failing close is reported in (reading or writing).
  PosixFile(int fd, FileStep closeStep) : fd_(fd), closeStep_(closeStep) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  FileRead read(char* buffer, std::size_t size) override {
    ssize_t got = retryOnInterrupt([&] { return ::read(fd_, buffer, size); });
    if (got < 0) return {0, failed(errno, FileStep::reading)};
    return {static_cast<std::size_t>(got), {}};
  }

  FileWrite write(std::string_view bytes) override {
    std::size_t written = 0;
    if (!writeAll(fd_, bytes, &written)) return {written, failed(errno, FileStep::writing)};
    return {written, {}};
  }

  FileStatus sync() override {
    if (retryOnInterrupt([&] { return ::fsync(fd_); }) != 0) {
      return failed(errno, FileStep::writing);
    }
    return {};
  }

  FileStatus close() override {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    // The descriptor is gone after close(2) whatever it reports; EINTR
    // then says only that the call was interrupted.
    if (::close(fd) != 0 && errno != EINTR) {
      return failed(errno, closeStep_);
    }
    return {};
  }

 private:
  int fd_;
  FileStep closeStep_;
};

}  // namespace

namespace {

// How often an open tries again when the file under the name was replaced
// between the open and the lock. A writer that replaces the file holds the
// new version locked, so the next try is refused: more than two tries are
// needed only when writers follow one another that fast.
constexpr int kOpenTries = 5;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether fd is still the file that path names (a writer may have put a new
// version in its place between the open and the lock).
bool stillNamed(int fd, const std::string& path) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && sameFile(held, named);
}

// One open, lock and check; tryAgain is set when the file was replaced.
FileOpen openOnce(const std::string& path, FileOpenMode mode, bool& tryAgain) {
  tryAgain = false;
  const bool writing = mode != FileOpenMode::read;
  const FileStep step = writing ? FileStep::openForWriting : FileStep::openForReading;
  // Not blocking: a FIFO opened to be read would wait for a writer.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (writing ? O_WRONLY : O_RDONLY);
  if (mode == FileOpenMode::writeOrCreate) flags |= O_CREAT;

  int fd = retryOnInterrupt([&] { return ::open(path.c_str(), flags, 0666); });
  if (fd < 0) {
    int error = errno;
    // A FIFO without a reader, opened to be written, and a socket: ENXIO.
    struct stat entry;
    if (error == ENXIO && ::stat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
      return {nullptr, notAFile(step)};
    }
    // Creating, a missing entry can only be a folder of the path.
    if (error == ENOENT && mode == FileOpenMode::writeOrCreate) {
      return {nullptr, FileStatus{FileError::pathNotFound, step, error}};
    }
    return {nullptr, failed(error, step)};
  }
  auto file = std::make_unique<PosixFile>(fd, writing ? FileStep::writing : FileStep::reading);

  // Only a regular file: a device or a FIFO could give bytes without end or
  // none ever.
  struct stat opened;
  if (::fstat(fd, &opened) != 0) return {nullptr, failed(errno, step)};
  if (S_ISDIR(opened.st_mode)) return {nullptr, failed(EISDIR, step)};
  if (!S_ISREG(opened.st_mode)) return {nullptr, notAFile(step)};
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  // Not waiting: a file locked by another process is refused at once.
  int lock = (writing ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (retryOnInterrupt([&] { return ::flock(fd, lock); }) != 0) {
    return {nullptr, failed(errno, step)};  // the file's destructor closes fd
  }
  if (!stillNamed(fd, path)) {
    tryAgain = true;
    return {nullptr, failed(EWOULDBLOCK, step)};
  }
  return {std::move(file), {}};
}

// The path that a replacement of name takes the place of: name itself, or
// the file a symbolic link of that name leads to, so that the link stays.
// found tells whether entry holds the status of the path returned.
std::string replacedPath(const std::string& name, struct stat& entry, bool& found) {
  found = ::lstat(name.c_str(), &entry) == 0;
  if (!found || !S_ISLNK(entry.st_mode)) return name;
  found = false;
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (!resolved) return name;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// New versions of BASE are named ".BASE." and six characters: hidden, and
// no case variant of the name.
std::string replacementPrefix(const std::string& base) {
  return "." + base + ".";
}
constexpr std::size_t kUniqueLength = 6;

std::string inFolder(const std::string& folder, const std::string& name) {
  return folder == "." ? name : folder + "/" + name;
}

// Removes the new versions of base that a run left behind when it ended
// before its commit. One that some process still holds is left alone.
void removeLeftovers(const std::string& folder, const std::string& base) {
  const std::string prefix = replacementPrefix(base);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() == prefix.size() + kUniqueLength && name.starts_with(prefix)) {
      leftovers.emplace_back(name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : leftovers) {
    const std::string path = inFolder(folder, name);
    int fd = retryOnInterrupt([&] {
      return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd < 0) continue;
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && sameFile(held, named)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

// fsync(2) of a folder, so that a rename in it is on the disk. A file
// system that cannot flush folders (EINVAL) has nothing more to do.
int syncFolder(const std::string& folder) {
  int fd =
      retryOnInterrupt([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno;
  int error = retryOnInterrupt([&] { return ::fsync(fd); }) == 0 ? 0 : errno;
  ::close(fd);
  return error == EINVAL ? 0 : error;
}

// The new version being written, for removeReplacementFromSignal: none
// while this is null or empty. Its room is taken at the run's first
// replacement (most runs make none), and the name is written only with the
// ending signals blocked, so a handler never sees half a name.
constexpr std::size_t kPendingRoom = PATH_MAX;
std::atomic<char*> pendingPath{nullptr};

// Before the signals are held: room for the name.
void makePendingRoom() {
  if (!pendingPath.load())
    pendingPath.store(new char[kPendingRoom]{});
}

// With the signals held.
void setPendingHeld(const std::string& path) {
  char* room = pendingPath.load();
  std::size_t size = std::min(path.size(), kPendingRoom - 1);
  path.copy(room, size);
  room[size] = '\0';
}

// With the signals held.
void clearPendingHeld() {
  if (char* room = pendingPath.load()) room[0] = '\0';
}

class PosixReplacement final : public FileReplacement {
 public:
  PosixReplacement(int fd, std::string path, std::string target)
      : file_(std::make_unique<PosixFile>(fd, FileStep::writing)),
        path_(std::move(path)),
        target_(std::move(target)) {}
  PosixReplacement(const PosixReplacement&) = delete;
  PosixReplacement& operator=(const PosixReplacement&) = delete;
  ~PosixReplacement() override {
    if (file_) discard();
  }

  FileWrite write(std::string_view bytes) override { return file_->write(bytes); }
  FileStatus sync() override { return file_->sync(); }

  FileOpen commit() override {
    if (!file_) return {nullptr, failed(EBADF, FileStep::writing)};
    int renamed;
    {
      SignalsHeld held;  // a handler must not remove the name taken
      renamed = ::rename(path_.c_str(), target_.c_str());
      if (renamed == 0) clearPendingHeld();
    }
    if (renamed != 0) {
      FileStatus status = failed(errno, FileStep::writing);
      discard();
      return {nullptr, status};
    }
    std::unique_ptr<File> named = std::move(file_);  // the name's file now, and still locked
    if (int error = syncFolder(folderOf(target_)); error != 0) {
      return {nullptr, failed(error, FileStep::writing)};
    }
    return {std::move(named), {}};
  }

 private:
  void discard() {
    file_.reset();
    SignalsHeld held;
    ::unlink(path_.c_str());
    clearPendingHeld();
  }

  std::unique_ptr<PosixFile> file_;  // null once committed or given up
  std::string path_;                 // the new version's own name
  std::string target_;               // the path it takes the place of
};

}  // namespace

FileOpen PosixFileSystem::open(std::string_view name, FileOpenMode mode) {
  const std::string path(name);
  FileOpen opened;
  bool tryAgain = true;
  for (int attempt = 0; tryAgain && attempt < kOpenTries; ++attempt) {
    opened = openOnce(path, mode, tryAgain);
  }
  return opened;
}

FileReplace PosixFileSystem::replace(std::string_view name) {
  struct stat old;
  bool oldFound;
  const std::string target = replacedPath(std::string(name), old, oldFound);
  if (!oldFound) oldFound = ::stat(target.c_str(), &old) == 0;
  const std::string folder = folderOf(target);
  const std::string base = baseOf(target);
  // Once a run for each file: while its writer holds the file, no other run
  // makes any. The current directory does not change, so a path seen
  // before names the same file.
  if (!replaced_.contains(target)) {
    struct stat where;
    if (::stat(folder.c_str(), &where) != 0)
      return {nullptr, failed(errno, FileStep::openForWriting)};
    const std::string key =
        std::to_string(where.st_dev) + ":" + std::to_string(where.st_ino) + "/" + base;
    if (cleaned_.insert(key).second) removeLeftovers(folder, base);
    replaced_.insert(target);
  }

  std::string path = inFolder(folder, replacementPrefix(base) + std::string(kUniqueLength, 'X'));
  makePendingRoom();
  int fd;
  {
    SignalsHeld held;  // an ending signal from here on removes it
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) setPendingHeld(path);
  }
  if (fd < 0) return {nullptr, failed(errno, FileStep::openForWriting)};
  auto replacement = std::make_unique<PosixReplacement>(fd, path, target);
  // Nobody else knows the name yet; the lock goes with the file when it
  // takes the name.
  if (retryOnInterrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    return {nullptr, failed(errno, FileStep::openForWriting)};
  }
  if (oldFound) {
    // The owner only where the host lets us (as root); the mode always.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only root may give a file away: anyone else's new copy is theirs.
      }
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      return {nullptr, failed(errno, FileStep::openForWriting)};
    }
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) return {nullptr, failed(errno, FileStep::openForWriting)};
  }
  return {std::move(replacement), {}};
}

std::vector<std::string> PosixFileSystem::currentDirectoryNames() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

void removeReplacementFromSignal() {
  const char* room = pendingPath.load();
  if (room && room[0] != '\0') ::unlink(room);
}

FileSystem& systemFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

std::unique_ptr<FileSystem> newSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace archset
