// Files through the Win32 API.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <set>

#include "archivers/win_host.h"
#include "platform/usable_cores.h"
#include "platform/win_text.h"
#include "zip/worker_count.h"

namespace archivers {
namespace {

// Carries out the archivers' file work through Win32: UTF-8 paths are widened for the API, and
// failures come back as HostError, nullopt or false. One shared WindowsFiles object hands out
// inputs and outputs that own their handles. It remembers the temporaries it made until they are
// moved or removed, so a last sweep can delete the rest. A stop request travels apart from this,
// as an atomic flag that interrupted() reads.
std::atomic<bool> stopRequested{false};

HostError mapError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return HostError::notFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
      return HostError::pathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return HostError::accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return HostError::sharingViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return HostError::diskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return HostError::tooManyFiles;
    default:
      return HostError::other;
  }
}

// Call it straight after the failing call: another API call, even CloseHandle, may overwrite the
// thread's last error.
HostError lastError() {
  return mapError(GetLastError());
}

// DOS stamps are local time, converted with the offset in force at the
// file's own date (daylight saving time or not), never today's: a summer
// file keeps its stamp when it is archived or restored in winter.

// The DOS stamp of a file's time (UTC); nullopt for a time DOS cannot
// stamp (before 1980).
std::optional<DosStamp> dosStampFromFileTime(const FILETIME& utc) {
  SYSTEMTIME universal, local;
  FILETIME localTime;
  WORD date = 0, time = 0;
  // The way through SYSTEMTIME is needed because FileTimeToLocalFileTime would apply today's
  // offset. The null time zone means the system's current one.
  if (!FileTimeToSystemTime(&utc, &universal) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) ||
      !SystemTimeToFileTime(&local, &localTime) ||
      !FileTimeToDosDateTime(&localTime, &date, &time)) {
    return std::nullopt;
  }
  return DosStamp{time, date};
}

// A file time (100 ns since 1601, UTC) in seconds since 1970 UTC.
std::int64_t unixTimeOf(const FILETIME& time) {
  constexpr std::int64_t kFrom1601 = 11644473600;
  // The division drops fractions of a second. For example, 116444736010000000 ticks give
  // 11644473601 s, less 11644473600 is 1, one second into 1970. Earlier times come out negative.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / 10000000) - kFrom1601;
}

// The file time (UTC) of a DOS stamp; nullopt for a stamp that names no
// time.
std::optional<FILETIME> fileTimeFromDosStamp(const DosStamp& stamp) {
  FILETIME localTime, utc;
  SYSTEMTIME local, universal;
  if (!DosDateTimeToFileTime(stamp.date, stamp.time, &localTime) ||
      !FileTimeToSystemTime(&localTime, &local) ||
      !TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) ||
      !SystemTimeToFileTime(&universal, &utc)) {
    return std::nullopt;
  }
  return utc;
}

// Splits the offset over the two 32-bit halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
// With a handle opened for synchronous use, the transfer starts there, wherever the file pointer
// stands.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xffffffff);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

class WindowsInput final : public InputFile {
 public:
  // Takes over the handle, which the destructor closes.
  WindowsInput(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
  ~WindowsInput() override { CloseHandle(handle_); }
  std::uint64_t size() const override { return size_; }
  // May return less than was asked, so a caller that needs all of count must loop: a request for 3
  // MiB yields at most 1048576 bytes. The cap also keeps the count within a DWORD. Zero for a
  // nonzero count means the end of the file, nullopt a failed read.
  std::optional<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t count) override {
    OVERLAPPED overlapped = at(offset);
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 20));
    if (!ReadFile(handle_, into, want, &got, &overlapped)) {
      // A read that names its offset reports the end as this error, not as a success with 0 bytes.
      if (GetLastError() == ERROR_HANDLE_EOF) return 0;
      return std::nullopt;
    }
    return got;
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
};

// Every write names its offset, so that writing over the start of the
// file leaves the next write at the end.
class WindowsOutput final : public OutputFile {
 public:
  explicit WindowsOutput(HANDLE handle) : handle_(handle) {}
  ~WindowsOutput() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HostError write(std::string_view bytes) override {
    HostError error = writeAt(end_, bytes);
    // The end moves on after a complete write; after a failure it stays where the failed piece
    // began.
    if (error == HostError::none) end_ += bytes.size();
    return error;
  }
  // Leaves end_ alone: after 100 bytes written, writeAt(0, ...) of 30 bytes still lets the next
  // write go to offset 100. Pieces are at most 1 MiB, and a short write goes on from where it
  // stopped.
  HostError writeAt(std::uint64_t offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      OVERLAPPED overlapped = at(offset);
      DWORD done = 0;
      DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      if (!WriteFile(handle_, bytes.data(), want, &done, &overlapped)) return lastError();
      // Without this, a write that succeeds with no progress would loop forever.
      if (done == 0) return HostError::diskFull;
      bytes.remove_prefix(done);
      offset += done;
    }
    return HostError::none;
  }
  // Call it after the last write, since a later one could change the stamp and the handle is given
  // up here. Failing to convert or set the stamp does not alter the result.
  HostError finish(std::optional<DosStamp> stamp, bool flush) override {
    HostError error = HostError::none;
    if (stamp) {
      if (std::optional<FILETIME> utc = fileTimeFromDosStamp(*stamp))
        SetFileTime(handle_, nullptr, nullptr, &*utc);
    }
    if (flush && !FlushFileBuffers(handle_)) error = lastError();
    // The close is tried even after a failed flush, but the flush's error, being the first, is the
    // one returned.
    if (!CloseHandle(handle_) && error == HostError::none) error = lastError();
    handle_ = INVALID_HANDLE_VALUE;
    return error;
  }

 private:
  HANDLE handle_;
  std::uint64_t end_ = 0;
};

class WindowsFiles final : public ArchiverFiles {
 public:
  // Gives the whole listing or nullopt; a search that breaks off midway does not pass for a
  // shorter folder.
  std::optional<std::vector<FolderEntry>> list(const std::string& folder) override {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(archset::wideFromUtf8(joinPath(folder, "*")).c_str(),
                                     FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      // The root of an empty drive holds not even "." and "..".
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
      return std::nullopt;
    }
    do {
      std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      FolderEntry entry;
      entry.name = archset::utf8FromWide(name);
      // Tested first because a junction or folder link carries the directory attribute too and
      // would otherwise be listed as a plain folder.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        entry.kind = EntryKind::link;
      } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        entry.kind = EntryKind::folder;
      } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        entry.kind = EntryKind::other;
      }
      entry.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      // For a time before 1980 both the DOS and the UTC time keep their defaults.
      if (std::optional<DosStamp> stamp = dosStampFromFileTime(found.ftLastWriteTime)) {
        entry.details.dos = *stamp;
        entry.details.utc = unixTimeOf(found.ftLastWriteTime);
      }
      entry.details.readOnly = (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
      entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    // FindNextFileW returns zero at the end and on failure alike, so the error code tells them
    // apart. It is read before FindClose can change it.
    const DWORD ended = GetLastError();
    FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) return std::nullopt;
    return entries;
  }

  bool isFolder(const std::string& path) override {
    DWORD attributes = GetFileAttributesW(archset::wideFromUtf8(path).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // look like a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  // Compares volume serial number and file index instead of text, so two spellings of a path, or
  // two hard links, count as the same file. If either cannot be opened or queried, the answer is
  // false.
  bool sameFile(const std::string& a, const std::string& b) override {
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
      // Access 0 suffices to query a file's identity, and FILE_FLAG_BACKUP_SEMANTICS is needed to
      // open a folder.
      HANDLE handle = CreateFileW(archset::wideFromUtf8(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (handle == INVALID_HANDLE_VALUE) return false;
      bool known = GetFileInformationByHandle(handle, &info) != 0;
      CloseHandle(handle);
      return known;
    };
    BY_HANDLE_FILE_INFORMATION first, second;
    return identity(a, first) && identity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
  }

  // Sharing for reading alone makes the open fail while another program has the file open for
  // writing, and keeps new writers out until the input is destroyed. The error is set on failure
  // and otherwise left untouched.
  std::unique_ptr<InputFile> openInput(const std::string& path, HostError& error) override {
    HANDLE handle = CreateFileW(archset::wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = lastError();
      return nullptr;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) {
      error = lastError();
      CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<WindowsInput>(handle, static_cast<std::uint64_t>(size.QuadPart));
  }

  std::unique_ptr<OutputFile> createTemporary(const std::string& folder, std::string& path,
                                              HostError& error) override {
    // Named from a counter: each name is tried once in a run, so that a
    // name taken by another program costs one attempt, not one for each
    // temporary made before.
    if (!counted_) {
      // Process id and tick count make different runs likely to start at different names.
      next_ = GetCurrentProcessId() * 7919u + GetTickCount();
      counted_ = true;
    }
    for (int attempt = 0; attempt < 10000; ++attempt) {
      char name[16];
      // The mask keeps six hex digits: 0x1234ABCD gives PK34ABCD.$$$, an 8.3 name of 12 characters
      // that fits the buffer with its terminator.
      std::snprintf(name, sizeof name, "PK%06lX.$$$",
                    static_cast<unsigned long>(next_++ & 0xffffff));
      std::string candidate = joinPath(folder, name);
      // No one else may open it while it is written.
      HANDLE handle =
          CreateFileW(archset::wideFromUtf8(candidate).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        // CREATE_NEW fails on an existing name, so a file already there is not opened or emptied.
        // Other errors end the search, as they do not mean the name is taken.
        if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
        error = lastError();
        return nullptr;
      }
      path = candidate;
      temporaries_.insert(candidate);
      return std::make_unique<WindowsOutput>(handle);
    }
    error = HostError::other;
    return nullptr;
  }

  // Without replace, an existing target makes the move fail. A move to another volume fails too,
  // because MOVEFILE_COPY_ALLOWED is not given. After a failure, a temporary stays on the list for
  // removal.
  HostError move(const std::string& from, const std::string& to, bool replace) override {
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(archset::wideFromUtf8(from).c_str(), archset::wideFromUtf8(to).c_str(), flags))
      return lastError();
    temporaries_.erase(from);
    return HostError::none;
  }

  // A file already gone counts as removed. After another failure the path stays listed, so
  // removeLeft can try it again.
  void remove(const std::string& path) override {
    if (DeleteFileW(archset::wideFromUtf8(path).c_str()) ||
        GetLastError() == ERROR_FILE_NOT_FOUND) {
      temporaries_.erase(path);
    }
  }

  bool interrupted() override { return stopRequested.load(); }

  int workers() override {
    wchar_t jobs[32];
    const DWORD length = GetEnvironmentVariableW(L"ARCHSET_JOBS", jobs, 32);
    std::optional<std::string> value;
    // The length excludes the terminator when the value fits, and is the needed buffer size when
    // it does not. Zero, or a value of 32 characters or more, is therefore treated as unset.
    if (length > 0 && length < 32) value = archset::utf8FromWide(std::wstring_view(jobs, length));
    return zip::workerCount(value ? std::optional<std::string_view>(*value) : std::nullopt,
                            archset::usableCores())
        .workers;
  }

  void removeLeft() {
    // Walks a copy, because remove erases from the set and would invalidate the loop's iterator.
    for (const std::string& path : std::set<std::string>(temporaries_))
      remove(path);
  }

 private:
  std::set<std::string> temporaries_;
  DWORD next_ = 0;  // the number of the next temporary's name
  bool counted_ = false;
};

// Built on the first call; windowsFiles and removeLeftTemporaries must reach this same object for
// the sweep to know the temporaries.
WindowsFiles& theFiles() {
  static WindowsFiles files;
  return files;
}

}  // namespace

ArchiverFiles& windowsFiles() {
  return theFiles();
}
void removeLeftTemporaries() {
  theFiles().removeLeft();
}
// Windows runs console control handlers on a thread of their own, so a call from one needs the
// flag to be atomic. Work stops when the running code next asks interrupted(). The flag is not
// reset here.
void noteInterrupt() {
  stopRequested = true;
}

}  // namespace archivers
