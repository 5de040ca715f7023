#include "platform/posix_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/retry.h"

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

FileOpen PosixFileSystem::open(std::string_view name, FileOpenMode mode) {
  const bool writing = mode != FileOpenMode::read;
  const FileStep step = writing ? FileStep::openForWriting : FileStep::openForReading;
  // Not blocking: a FIFO opened to be read would wait for a writer.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (writing ? O_WRONLY : O_RDONLY);
  if (mode == FileOpenMode::writeOrCreate) flags |= O_CREAT;

  const std::string path(name);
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
    FileStatus status = failed(errno, step);
    return {nullptr, status};  // the file's destructor closes fd
  }
  // Emptied only now that nobody else can be reading or writing it.
  if (writing && retryOnInterrupt([&] { return ::ftruncate(fd, 0); }) != 0) {
    FileStatus status = failed(errno, FileStep::writing);
    return {nullptr, status};
  }
  return {std::move(file), {}};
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

FileSystem& systemFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace archset
