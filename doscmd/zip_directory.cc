/*
 * Reads a ZIP archive's list of entries from its central directory, without the files' data.
 * findDirectory looks for the end record in the archive's tail, follows a ZIP64 record where the
 * classic fields are full, and checks the place and size it gets. readZipDirectory then walks the
 * entries, and readOwner takes the ids out of each one's extra fields. The archive is reached only
 * through the caller's read function, and a directory that does not fit gives nullopt, not a
 * partial list.
 */
#include "doscmd/zip_directory.h"

#include <algorithm>
#include <string_view>

namespace doscmd {
namespace {

constexpr std::string_view kEndSignature = "PK\x05\x06";
constexpr std::string_view kEnd64Signature = "PK\x06\x06";
constexpr std::string_view kEnd64LocatorSignature = "PK\x06\x07";
constexpr std::string_view kEntrySignature = "PK\x01\x02";
// These are the fixed parts alone: a comment can follow an end record, and a name, extra fields
// and a comment an entry.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEnd64LocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kEntrySize = 46;
constexpr std::size_t kMaxComment = 0xffff;
// A directory larger than this is taken for damage, not read into memory.
constexpr std::uint64_t kMaxDirectory = std::uint64_t{1} << 30;

// Little-endian fields of a byte string, bounds checked by the caller.
std::uint64_t field(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  // Goes from the highest byte down: the bytes 34 12 with width 2 give 0x12, then 0x1234.
  for (std::size_t i = width; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Where the central directory is and how many entries it holds.
struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
  // Its bytes, when they lie in the tail already read for the end record.
  std::optional<std::string> bytes;
};

std::optional<Directory> findDirectory(std::uint64_t archiveSize, const ArchiveReader& read) {
  if (archiveSize < kEndSize) return std::nullopt;
  // A comment's length is a 16-bit field, so the end record starts within the last 22 + 65535 =
  // 65557 bytes.
  const std::uint64_t tailSize = std::min<std::uint64_t>(archiveSize, kEndSize + kMaxComment);
  const std::uint64_t tailStart = archiveSize - tailSize;
  std::optional<std::string> tail = read(tailStart, static_cast<std::size_t>(tailSize));
  if (!tail || tail->size() != tailSize) return std::nullopt;
  // The last end record whose comment reaches no further than the archive.
  std::size_t at = tail->size() - kEndSize;
  // Goes backwards, passing over a signature inside a comment if the length read there points past
  // the end. Stopping at 0 before --at keeps the unsigned index from wrapping round.
  for (;; --at) {
    if (std::string_view(*tail).substr(at, 4) == kEndSignature &&
        at + kEndSize + field(*tail, at + 20, 2) <= tail->size()) {
      break;
    }
    if (at == 0) return std::nullopt;
  }
  const std::string_view end = std::string_view(*tail).substr(at, kEndSize);
  Directory found{field(end, 16, 4), field(end, 12, 4), field(end, 10, 2), std::nullopt};
  const bool wide =
      found.entries == 0xffff || found.size == 0xffffffff || found.offset == 0xffffffff;
  const std::uint64_t endAt = tailStart + at;
  // The locator stands right before the end record. Without one the classic values are kept and
  // have to pass the range check below.
  if (wide && endAt >= kEnd64LocatorSize) {
    std::optional<std::string> locator = read(endAt - kEnd64LocatorSize, kEnd64LocatorSize);
    if (locator && locator->size() == kEnd64LocatorSize &&
        locator->substr(0, 4) == kEnd64LocatorSignature) {
      std::optional<std::string> end64 = read(field(*locator, 8, 8), kEnd64Size);
      if (!end64 || end64->size() != kEnd64Size || end64->substr(0, 4) != kEnd64Signature) {
        return std::nullopt;
      }
      found =
          Directory{field(*end64, 48, 8), field(*end64, 40, 8), field(*end64, 32, 8), std::nullopt};
    }
  }
  // Subtracting the offset, once it is known to lie within the archive, avoids a sum that could
  // overflow. The entry count is held to what fits, 100 bytes being at most 2 entries of 46, which
  // also bounds the reserve in readZipDirectory.
  if (found.size > kMaxDirectory || found.offset > archiveSize ||
      found.size > archiveSize - found.offset || found.entries > found.size / kEntrySize) {
    return std::nullopt;
  }
  if (found.offset >= tailStart) {
    found.bytes = tail->substr(static_cast<std::size_t>(found.offset - tailStart),
                               static_cast<std::size_t>(found.size));
  }
  return found;
}

// The owner and group in an entry's extra fields, when Info-ZIP stored them.
void readOwner(std::string_view extra, ZipEntry& entry) {
  while (extra.size() >= 4) {
    const std::uint64_t id = field(extra, 0, 2);
    const std::size_t size = static_cast<std::size_t>(field(extra, 2, 2));
    if (size > extra.size() - 4) return;
    const std::string_view data = extra.substr(4, size);
    if (id == 0x7875 && data.size() >= 2 && data[0] == 1) {  // "ux": version 1
      // The data is version, uid size, uid, gid size, gid: with 4-byte ids 1 + 1 + 4 + 1 + 4 = 11
      // bytes. The gid's size byte is read only once it is known to lie inside.
      const std::size_t uidSize = static_cast<unsigned char>(data[1]);
      if (2 + uidSize < data.size()) {
        const std::size_t gidSize = static_cast<unsigned char>(data[2 + uidSize]);
        if (uidSize >= 1 && uidSize <= 4 && gidSize >= 1 && gidSize <= 4 &&
            3 + uidSize + gidSize <= data.size()) {
          entry.uid = static_cast<std::uint32_t>(field(data, 2, uidSize));
          entry.gid = static_cast<std::uint32_t>(field(data, 3 + uidSize, gidSize));
        }
      }
    } else if (id == 0x5855 && data.size() >= 12 && !entry.uid) {  // "UX" with its ids
      // These 16-bit ids follow two 4-byte times and serve only while no owner is known; a "ux"
      // field further on replaces them.
      entry.uid = static_cast<std::uint32_t>(field(data, 8, 2));
      entry.gid = static_cast<std::uint32_t>(field(data, 10, 2));
    }
    extra.remove_prefix(4 + size);
  }
}

}  // namespace

std::string ZipEntry::lastName() const {
  // A name that ends in a slash, such as SUB/, gives an empty string.
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::optional<std::vector<ZipEntry>> readZipDirectory(std::uint64_t archiveSize,
                                                      const ArchiveReader& read) {
  std::optional<Directory> directory = findDirectory(archiveSize, read);
  if (!directory) return std::nullopt;
  std::optional<std::string> bytes =
      directory->bytes ? std::move(directory->bytes) : read(directory->offset, directory->size);
  if (!bytes || bytes->size() != directory->size) return std::nullopt;
  std::string_view rest = *bytes;
  std::vector<ZipEntry> entries;
  entries.reserve(static_cast<std::size_t>(directory->entries));
  for (std::uint64_t i = 0; i < directory->entries; ++i) {
    if (rest.size() < kEntrySize || rest.substr(0, 4) != kEntrySignature) return std::nullopt;
    const std::size_t nameSize = static_cast<std::size_t>(field(rest, 28, 2));
    const std::size_t extraSize = static_cast<std::size_t>(field(rest, 30, 2));
    const std::size_t commentSize = static_cast<std::size_t>(field(rest, 32, 2));
    const std::size_t whole = kEntrySize + nameSize + extraSize + commentSize;
    if (rest.size() < whole) return std::nullopt;
    ZipEntry entry;
    entry.name = std::string(rest.substr(kEntrySize, nameSize));
    entry.encrypted = (field(rest, 8, 2) & 1) != 0;
    readOwner(rest.substr(kEntrySize + nameSize, extraSize), entry);
    entries.push_back(std::move(entry));
    rest.remove_prefix(whole);
  }
  return entries;
}

}  // namespace doscmd
