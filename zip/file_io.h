#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zip {

// What the host said when a file operation failed, in words of its own.
enum class HostError {
  none,
  notFound,
  pathNotFound,
  accessDenied,
  sharingViolation,
  diskFull,
  tooManyFiles,  // no more files can be open at once
  other
};

// A file's date and time of last change, in the two 16-bit words of DOS
// (seconds in steps of two), local time.
struct DosStamp {
  std::uint16_t time = 0;
  std::uint16_t date = (1 << 5) | 1;  // 1 January 1980

  bool operator==(const DosStamp&) const = default;
};

// The user and group a file belongs to, by number, on a host that has them
// (Unix).
struct FileOwner {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;

  bool operator==(const FileOwner&) const = default;
};

// What an archive keeps of a file besides its name and bytes.
struct FileDetails {
  DosStamp dos;                     // its time of last change, local, in DOS words
  std::optional<std::int64_t> utc;  // the same exactly, in seconds since 1970 UTC
  bool readOnly = false;
  std::optional<FileOwner> owner;  // where the host has owners
};

// A file open for reading at any offset.
class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual std::uint64_t size() const = 0;
  // Up to `count` bytes from `offset` into `into`: how many were read (0
  // only at the end), nullopt on a failure.
  virtual std::optional<std::size_t> readAt(std::uint64_t offset, char* into,
                                            std::size_t count) = 0;
};

// A new file being written, from its first byte on.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual HostError write(std::string_view bytes) = 0;
  // Writes over bytes already written.
  virtual HostError writeAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Gives the file its date and time, puts it on the disk when `flush` is
  // set (every byte, before this returns), and closes it.
  virtual HostError finish(std::optional<DosStamp> stamp, bool flush) = 0;
};

}  // namespace zip
