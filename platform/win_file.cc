#include "platform/win_file.h"

#include <windows.h>

#include "platform/win_text.h"

namespace archset {
namespace {

FileStatus failed(DWORD error, FileStep step) {
  return FileStatus{fileErrorOfWindows(error), step, static_cast<int>(error)};
}

class WinFile final : public File {
 public:
  // closeStep: the step a failing close is reported in (reading or writing).
  WinFile(HANDLE handle, FileStep closeStep) : handle_(handle), closeStep_(closeStep) {}
  WinFile(const WinFile&) = delete;
  WinFile& operator=(const WinFile&) = delete;
  ~WinFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  FileRead read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    const DWORD wanted = size > 1u << 20 ? 1u << 20 : static_cast<DWORD>(size);
    if (!::ReadFile(handle_, buffer, wanted, &got, nullptr)) {
      return {0, failed(::GetLastError(), FileStep::reading)};
    }
    return {got, {}};
  }

  FileWrite write(std::string_view bytes) override {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const std::size_t left = bytes.size() - written;
      const DWORD size = left > 1u << 20 ? 1u << 20 : static_cast<DWORD>(left);
      DWORD took = 0;
      if (!::WriteFile(handle_, bytes.data() + written, size, &took, nullptr)) {
        return {written, failed(::GetLastError(), FileStep::writing)};
      }
      if (took == 0) return {written, FileStatus{FileError::diskFull, FileStep::writing, 0}};
      written += took;
    }
    return {written, {}};
  }

  FileStatus sync() override {
    if (!::FlushFileBuffers(handle_)) return failed(::GetLastError(), FileStep::writing);
    return {};
  }

  FileStatus close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return {};
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return failed(::GetLastError(), closeStep_);
    return {};
  }

 private:
  HANDLE handle_;
  FileStep closeStep_;
};

}  // namespace

FileError fileErrorOfWindows(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS:
      return FileError::none;
    case ERROR_FILE_NOT_FOUND:
      return FileError::notFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return FileError::pathNotFound;
    case ERROR_ACCESS_DENIED:
      return FileError::accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
      return FileError::sharingViolation;
    case ERROR_WRITE_PROTECT:
      return FileError::writeProtected;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileError::tooManyFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_CANNOT_MAKE:
      return FileError::diskFull;
    case ERROR_FILE_TOO_LARGE:
      return FileError::fileTooLarge;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NO_MEDIA_IN_DRIVE:
      return FileError::notReady;
    case ERROR_NOT_DOS_DISK:
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_UNRECOGNIZED_VOLUME:
      return FileError::unknownMedium;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
      return FileError::ioError;
    case ERROR_CRC:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
      return FileError::damagedData;
    default:
      return FileError::other;
  }
}

FileOpen WinFileSystem::open(std::string_view name, FileOpenMode mode) {
  const bool writing = mode != FileOpenMode::read;
  const FileStep step = writing ? FileStep::openForWriting : FileStep::openForReading;
  const DWORD access = writing ? GENERIC_WRITE : GENERIC_READ;
  const DWORD share = writing ? 0 : FILE_SHARE_READ;
  const DWORD disposition = mode == FileOpenMode::writeOrCreate ? OPEN_ALWAYS : OPEN_EXISTING;
  const std::wstring path = wideFromUtf8(name);
  HANDLE handle = ::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // Creating, a missing entry can only be a folder of the path.
    if (error == ERROR_FILE_NOT_FOUND && mode == FileOpenMode::writeOrCreate) {
      return {nullptr, FileStatus{FileError::pathNotFound, step, static_cast<int>(error)}};
    }
    return {nullptr, failed(error, step)};
  }
  auto file = std::make_unique<WinFile>(handle, writing ? FileStep::writing : FileStep::reading);
  // Only a file on a disk: a device (CON, NUL, a port) or a pipe could give
  // bytes without end or none ever.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    return {nullptr, FileStatus{FileError::notAFile, step, 0}};
  }
  // Emptied only now that nobody else can be reading or writing it.
  if (writing && !::SetEndOfFile(handle)) {
    return {nullptr, failed(::GetLastError(), FileStep::writing)};
  }
  return {std::move(file), {}};
}

std::vector<std::string> WinFileSystem::currentDirectoryNames() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(L"*", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

FileSystem& systemFileSystem() {
  static WinFileSystem fileSystem;
  return fileSystem;
}

}  // namespace archset
