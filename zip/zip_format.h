#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zip/file_io.h"

namespace zip {

// The signatures and limits of the ZIP format.
inline constexpr std::uint32_t kLocalHeader = 0x04034b50;
inline constexpr std::uint32_t kCentralHeader = 0x02014b50;
inline constexpr std::uint32_t kEndOfCentral = 0x06054b50;
inline constexpr std::uint32_t kZip64EndOfCentral = 0x06064b50;
inline constexpr std::uint32_t kZip64Locator = 0x07064b50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;
inline constexpr std::uint16_t kZip64Extra = 0x0001;
inline constexpr std::uint16_t kUnicodePathExtra = 0x7075;  // Info-ZIP's UTF-8 name
inline constexpr std::uint16_t kTimeExtra = 0x5455;         // "UT": UTC times
inline constexpr std::uint16_t kNtfsExtra = 0x000a;         // NTFS times
inline constexpr std::uint16_t kUnixOwnerExtra = 0x7875;    // "ux": Info-ZIP's owner ids
inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;
inline constexpr std::uint32_t kMax32 = 0xffffffff;
inline constexpr std::uint16_t kMax16 = 0xffff;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndOfCentralSize = 22;
inline constexpr std::size_t kZip64EndOfCentralSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;

// General purpose flags.
inline constexpr std::uint16_t kEncrypted = 1 << 0;
inline constexpr std::uint16_t kMaximumCompression = 1 << 1;
inline constexpr std::uint16_t kDataDescriptor = 1 << 3;
inline constexpr std::uint16_t kStrongEncryption = 1 << 6;
inline constexpr std::uint16_t kUtf8Name = 1 << 11;

// Little-endian numbers appended to a byte string.
void put16(std::string& to, std::uint16_t value);
void put32(std::string& to, std::uint32_t value);
void put64(std::string& to, std::uint64_t value);

// Little-endian numbers read from `bytes` at `at` (which must hold them).
std::uint16_t get16(std::string_view bytes, std::size_t at);
std::uint32_t get32(std::string_view bytes, std::size_t at);
std::uint64_t get64(std::string_view bytes, std::size_t at);

// CRC-32 of `bytes`, continued from `crc` (0 to start).
std::uint32_t crc32Of(std::uint32_t crc, std::string_view bytes);

// Whether `bytes` are valid UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool isUtf8(std::string_view bytes);

}  // namespace zip

namespace zip {

// One entry of an archive's central directory.
struct ZipEntry {
  std::string name;
  std::uint16_t madeBy = 20;  // the host (high byte) and version that made it
  std::uint16_t flags = 0;
  std::uint16_t method = kStored;
  std::uint16_t time = 0, date = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0, size = 0;
  // Where its local header is in the file (read: bytes before the
  // archive, such as a self-extractor's, included).
  std::uint64_t localOffset = 0;
  std::uint32_t externalAttributes = 0;
  // Where its data begins in the file, after the local header: set by
  // readDirectory, which has checked that header.
  std::uint64_t dataOffset = 0;

  // The UTF-8 name an Info-ZIP Unicode Path extra field gives, when its
  // CRC is that of `name` (readDirectory sets it); else empty.
  std::string unicodePath;

  // When it was last changed, exactly, in seconds since 1970 UTC: from
  // its UT extra field, else its NTFS one (readDirectory sets it; the
  // writer writes a UT field from it). nullopt: only the DOS words say,
  // in local time.
  std::optional<std::int64_t> utcTime;

  // Who owned it on the Unix host that made it: from its Info-ZIP Unix
  // extra field ("ux"; readDirectory sets it, the writer writes it).
  std::optional<FileOwner> owner;

  // A Unix host's symbolic link, which is restored as nothing.
  bool isLink() const;

  // The permissions a Unix host may give the file back: those it had on
  // the Unix host that made it, without the set-user-id, set-group-id
  // and sticky bits (0777 at most); nullopt when no Unix host made it.
  std::optional<std::uint32_t> unixMode() const;

  // Whether the file was read-only: the DOS read-only attribute (bit 0
  // of the external attributes), or a Unix mode without a write bit.
  bool isReadOnly() const;

  // The name a host gives the file: as it is when flagged UTF-8
  // (readDirectory has checked that it is); else the Unicode Path field's
  // name when there is one; else, when a Unix host made it, its bytes as
  // that host kept them (Info-ZIP's unzip restores them so, and a name the
  // writer could not flag comes back exactly); else read as code page 437,
  // as the DOS and Windows archivers wrote names without the flag. Only a
  // Unix host's bytes may be other than UTF-8.
  std::string utf8Name() const;

  // Whether a Unix host (or macOS) made the entry: its external
  // attributes then hold a Unix mode, and its unflagged name is bytes.
  bool madeOnUnix() const;
};

}  // namespace zip
