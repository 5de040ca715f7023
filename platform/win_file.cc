#include "platform/win_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "platform/win_text.h"

namespace archset {
namespace {

FileStatus failed(DWORD error, FileStep step) {
  return FileStatus{fileErrorOfWindows(error), step, static_cast<int>(error)};
}

// The full path of name in capitals (a to z), as the file system compares
// names.
std::wstring comparablePath(const std::wstring& name) {
  DWORD length = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return name;
  std::wstring full(length, L'\0');
  full.resize(::GetFullPathNameW(name.c_str(), length, full.data(), nullptr));
  for (wchar_t& c : full)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - (L'a' - L'A'));
  return full;
}

class WinFile;
// The files this process holds open for writing, by comparablePath: a
// replacement lets go of the old file just before it takes its name.
std::map<std::wstring, WinFile*>& heldForWriting() {
  static std::map<std::wstring, WinFile*> held;
  return held;
}

class WinFile final : public File {
 public:
  // closeStep: the step a failing close is reported in (reading or writing).
  // heldAs: the comparablePath of a file opened for writing, else empty.
  WinFile(HANDLE handle, FileStep closeStep, std::wstring heldAs = {})
      : handle_(handle), closeStep_(closeStep), heldAs_(std::move(heldAs)) {
    if (!heldAs_.empty()) heldForWriting()[heldAs_] = this;
  }
  WinFile(const WinFile&) = delete;
  WinFile& operator=(const WinFile&) = delete;
  ~WinFile() override {
    forget();
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  // Held now under another name (a replacement took it there).
  void heldAs(std::wstring path) {
    forget();
    heldAs_ = std::move(path);
    heldForWriting()[heldAs_] = this;
  }

  // Lets go of the file for a replacement that takes its name: what was
  // written is on the disk already, and the later close() has nothing to
  // do.
  void letGo() {
    forget();
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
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

  HANDLE handle() const { return handle_; }

  FileStatus close() override {
    forget();
    if (handle_ == INVALID_HANDLE_VALUE) return {};
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return failed(::GetLastError(), closeStep_);
    return {};
  }

 private:
  void forget() {
    auto found = heldForWriting().find(heldAs_);
    if (!heldAs_.empty() && found != heldForWriting().end() && found->second == this) {
      heldForWriting().erase(found);
    }
    heldAs_.clear();
  }

  HANDLE handle_;
  FileStep closeStep_;
  std::wstring heldAs_;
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
  // A writer shares the file with nobody but a rename over it: its own
  // replacement takes the name while it holds the old file.
  const DWORD share = writing ? FILE_SHARE_DELETE : FILE_SHARE_READ;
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
  auto file = std::make_unique<WinFile>(handle, writing ? FileStep::writing : FileStep::reading,
                                        writing ? comparablePath(path) : std::wstring());
  // Only a file on a disk: a device (CON, NUL, a port) or a pipe could give
  // bytes without end or none ever.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    return {nullptr, FileStatus{FileError::notAFile, step, 0}};
  }
  return {std::move(file), {}};
}

namespace {

// New versions of BASE are named ".BASE." and six characters: no case
// variant of the name.
std::wstring replacementPrefix(const std::wstring& base) {
  return L"." + base + L".";
}
constexpr std::size_t kUniqueLength = 6;

// The new version being written, for removeReplacementAtOnce; empty when
// there is none.
wchar_t pendingPath[MAX_PATH + 1];
std::atomic<bool> pendingSet{false};

void setPending(const std::wstring& path) {
  pendingSet = false;
  std::size_t size = std::min<std::size_t>(path.size(), MAX_PATH);
  path.copy(pendingPath, size);
  pendingPath[size] = L'\0';
  pendingSet = !path.empty() && path.size() <= MAX_PATH;
}

// Removes the new versions of base that a run left behind when it ended
// before its commit. One that some process still holds cannot be deleted
// and stays.
void removeLeftovers(const std::wstring& base) {
  const std::wstring prefix = replacementPrefix(base);
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> leftovers;
  do {
    std::wstring_view name = found.cFileName;
    if (name.size() == prefix.size() + kUniqueLength && name.starts_with(prefix) &&
        !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      leftovers.emplace_back(name);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::wstring& name : leftovers)
    ::DeleteFileW(name.c_str());
}

// Renames the open file over target, replacing it even while it is open
// (with FILE_SHARE_DELETE): FileRenameInfoEx with POSIX semantics.
bool renameOver(HANDLE handle, const std::wstring& target) {
  constexpr DWORD kReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
  constexpr DWORD kPosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);  // FileRenameInfoEx
  DWORD length = ::GetFullPathNameW(target.c_str(), 0, nullptr, nullptr);
  if (length == 0) return false;
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(target.c_str(), length, full.data(), nullptr);
  full.resize(length);
  const std::size_t nameBytes = full.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  const DWORD flags = kReplaceIfExists | kPosixSemantics;
  std::memcpy(buffer.data(), &flags, sizeof flags);  // the flags share the first field's place
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, full.data(), nameBytes);
  return ::SetFileInformationByHandle(handle, kRenameInfoEx, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

class WinReplacement final : public FileReplacement {
 public:
  WinReplacement(HANDLE handle, std::wstring path, std::wstring target)
      : file_(std::make_unique<WinFile>(handle, FileStep::writing)),
        path_(std::move(path)),
        target_(std::move(target)) {}
  WinReplacement(const WinReplacement&) = delete;
  WinReplacement& operator=(const WinReplacement&) = delete;
  ~WinReplacement() override {
    if (file_) discard();
  }

  FileWrite write(std::string_view bytes) override { return file_->write(bytes); }
  FileStatus sync() override { return file_->sync(); }

  FileOpen commit() override {
    if (!file_) return {nullptr, FileStatus{FileError::other, FileStep::writing, 0}};
    // The open handle goes with the file: it keeps the name held. A rename
    // with POSIX semantics (Windows 10 and later) replaces the old file
    // while its writer still holds it; elsewhere (wine among them) the
    // writer of this process lets go of it just before the classic rename,
    // and a reader that opens the old file in that moment makes the rename
    // fail, leaving the old file whole.
    const std::wstring targetPath = comparablePath(target_);
    if (!renameOver(file_->handle(), target_)) {
      auto held = heldForWriting().find(targetPath);
      if (held != heldForWriting().end()) held->second->letGo();
      if (!::MoveFileExW(path_.c_str(), target_.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        FileStatus status = failed(::GetLastError(), FileStep::writing);
        discard();
        return {nullptr, status};
      }
    }
    setPending(L"");
    file_->heldAs(targetPath);
    return {std::move(file_), {}};
  }

 private:
  void discard() {
    file_.reset();
    ::DeleteFileW(path_.c_str());
    setPending(L"");
  }

  std::unique_ptr<WinFile> file_;  // null once committed or given up
  std::wstring path_;              // the new version's own name
  std::wstring target_;            // the name it takes the place of
};

}  // namespace

FileReplace WinFileSystem::replace(std::string_view name) {
  const std::wstring target = wideFromUtf8(name);
  if (cleaned_.insert(std::string(name)).second) removeLeftovers(target);
  static unsigned counter = ::GetTickCount();
  constexpr wchar_t kDigits[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned unique = ::GetCurrentProcessId() * 2654435761u + counter++ * 40503u;
    std::wstring path = replacementPrefix(target);
    for (std::size_t i = 0; i < kUniqueLength; ++i, unique /= 36)
      path.push_back(kDigits[unique % 36]);
    // Held from its creation as a writer holds a file (see open).
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return {nullptr, failed(error, FileStep::openForWriting)};
    }
    setPending(path);
    return {std::make_unique<WinReplacement>(handle, path, target), {}};
  }
  return {nullptr, failed(ERROR_FILE_EXISTS, FileStep::openForWriting)};
}

void removeReplacementAtOnce() {
  if (pendingSet.exchange(false)) ::DeleteFileW(pendingPath);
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

std::unique_ptr<FileSystem> newSystemFileSystem() {
  return std::make_unique<WinFileSystem>();
}

}  // namespace archset
