#include "zip/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace zip {
namespace {

using Problem = ZipDirectory::Problem;

constexpr std::size_t kPiece = 1 << 16;
constexpr std::size_t kLongestComment = 0xffff;

// Exactly `count` bytes from `offset`, or nullopt.
std::optional<std::string> readExactly(InputFile& file, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    std::optional<std::size_t> got = file.readAt(offset + done, bytes.data() + done, count - done);
    if (!got || *got == 0) return std::nullopt;
    done += *got;
  }
  return bytes;
}

// Reads a stretch of a file front to back through a buffer, as the
// records of a central directory are read.
class Window {
 public:
  Window(InputFile& file, std::uint64_t end, std::size_t piece = kPiece)
      : file_(file), end_(end), piece_(piece) {}

  // The `count` bytes at `offset`, which must end by `end`; nullopt when
  // they do not, or when the host failed (failed()).
  std::optional<std::string_view> at(std::uint64_t offset, std::size_t count) {
    if (offset > end_ || end_ - offset < count) return std::nullopt;
    if (offset < base_ || offset - base_ > bytes_.size() ||
        bytes_.size() - (offset - base_) < count) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, piece_), end_ - offset));
      std::optional<std::string> got = readExactly(file_, offset, want);
      if (!got) {
        failed_ = true;
        return std::nullopt;
      }
      bytes_ = std::move(*got);
      base_ = offset;
    }
    return std::string_view(bytes_).substr(static_cast<std::size_t>(offset - base_), count);
  }
  bool failed() const { return failed_; }

 private:
  InputFile& file_;
  std::uint64_t end_;
  std::size_t piece_;
  std::uint64_t base_ = 0;
  std::string bytes_;
  bool failed_ = false;
};

struct EndRecord {
  std::uint64_t count = 0;
  std::uint64_t centralSize = 0;
  std::uint64_t centralOffset = 0;
  std::uint64_t at = 0;  // where the end records begin: the directory ends before
  // The bytes before the archive, when a ZIP64 end record fixes them.
  std::optional<std::uint64_t> shift;
};

// The ZIP64 end record, which must sit just before its locator, that
// sits just before the end record at `endAt`. nullopt when there is no
// locator; a record with `valid` false when the locator names none there.
struct Zip64End {
  bool valid = false;
  std::uint64_t at = 0, offset = 0;  // where it is, and where the locator says it is
  std::uint64_t count = 0, centralSize = 0, centralOffset = 0;
};

std::optional<Zip64End> findZip64End(InputFile& archive, std::uint64_t endAt, Problem& problem) {
  if (endAt < kZip64LocatorSize) return std::nullopt;
  std::optional<std::string> locator =
      readExactly(archive, endAt - kZip64LocatorSize, kZip64LocatorSize);
  if (!locator) {
    problem = Problem::unreadable;
    return std::nullopt;
  }
  if (get32(*locator, 0) != kZip64Locator) return std::nullopt;
  Zip64End zip64;
  if (endAt < kZip64LocatorSize + kZip64EndOfCentralSize) return zip64;
  zip64.at = endAt - kZip64LocatorSize - kZip64EndOfCentralSize;
  zip64.offset = get64(*locator, 8);
  if (get32(*locator, 4) != 0 || get32(*locator, 16) > 1 || zip64.offset > zip64.at) return zip64;
  std::optional<std::string> record = readExactly(archive, zip64.at, kZip64EndOfCentralSize);
  if (!record) {
    problem = Problem::unreadable;
    return std::nullopt;
  }
  if (get32(*record, 0) != kZip64EndOfCentral || get64(*record, 4) != kZip64EndOfCentralSize - 12) {
    return zip64;
  }
  // One disk only.
  if (get32(*record, 16) != 0 || get32(*record, 20) != 0 ||
      get64(*record, 24) != get64(*record, 32)) {
    return zip64;
  }
  zip64.valid = true;
  zip64.count = get64(*record, 32);
  zip64.centralSize = get64(*record, 40);
  zip64.centralOffset = get64(*record, 48);
  return zip64;
}

// The end of central directory record: the last signature in the file's
// tail whose record and comment fit in the file. Bytes may follow it
// (padding to a block, as a transfer leaves). Its ZIP64 record, where
// there is one where the locator says, stands in for the fields that
// hold all ones; the others must agree with it.
std::optional<EndRecord> findEnd(InputFile& archive, Problem& problem) {
  const std::uint64_t size = archive.size();
  if (size < kEndOfCentralSize) return std::nullopt;
  const std::uint64_t tailStart =
      size > kEndOfCentralSize + kLongestComment ? size - kEndOfCentralSize - kLongestComment : 0;
  std::optional<std::string> tail =
      readExactly(archive, tailStart, static_cast<std::size_t>(size - tailStart));
  if (!tail) {
    problem = Problem::unreadable;
    return std::nullopt;
  }
  for (std::size_t at = tail->size() - kEndOfCentralSize + 1; at-- > 0;) {
    if (get32(*tail, at) != kEndOfCentral) continue;
    if (at + kEndOfCentralSize + get16(*tail, at + 20) > tail->size()) continue;
    const std::string_view record = std::string_view(*tail).substr(at);
    const std::uint16_t disk = get16(record, 4), centralDisk = get16(record, 6);
    const std::uint16_t diskCount = get16(record, 8), count = get16(record, 10);
    EndRecord end{count, get32(record, 12), get32(record, 16), tailStart + at, std::nullopt};
    const bool deferred = disk == kMax16 || centralDisk == kMax16 || diskCount == kMax16 ||
                          count == kMax16 || end.centralSize == kMax32 ||
                          end.centralOffset == kMax32;
    std::optional<Zip64End> zip64 = findZip64End(archive, end.at, problem);
    if (problem == Problem::unreadable) return std::nullopt;
    if (zip64 && zip64->valid) {
      auto take = [](std::uint64_t classic, std::uint64_t all, std::uint64_t wide,
                     std::uint64_t& into) {
        if (classic == all) {
          into = wide;
          return true;
        }
        return classic == wide;
      };
      std::uint64_t unused = 0;
      if ((disk != 0 && disk != kMax16) || (centralDisk != 0 && centralDisk != kMax16) ||
          !take(diskCount, kMax16, zip64->count, unused) ||
          !take(count, kMax16, zip64->count, end.count) ||
          !take(end.centralSize, kMax32, zip64->centralSize, end.centralSize) ||
          !take(end.centralOffset, kMax32, zip64->centralOffset, end.centralOffset)) {
        return std::nullopt;
      }
      end.at = zip64->at;
      end.shift = zip64->at - zip64->offset;
      return end;
    }
    // A locator that names no record where it says is not followed (the
    // bytes may be an entry's): the classic fields must then say it all.
    if (zip64 && deferred) return std::nullopt;
    if (disk != 0 || centralDisk != 0 || diskCount != count) return std::nullopt;
    return end;
  }
  return std::nullopt;
}

// Fills the fields the ZIP64 extra field stands for, those whose old
// field holds all ones, in their order; false when it is missing or short.
bool takeZip64(std::string_view extra, ZipEntry& entry, bool sizeMissing, bool compressedMissing,
               bool offsetMissing) {
  if (!sizeMissing && !compressedMissing && !offsetMissing) return true;
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t id = get16(extra, at);
    const std::uint16_t length = get16(extra, at + 2);
    if (at + 4 + length > extra.size()) return false;
    if (id == kZip64Extra) {
      std::string_view field = extra.substr(at + 4, length);
      std::size_t next = 0;
      for (auto [missing, value] : {std::pair{sizeMissing, &entry.size},
                                    std::pair{compressedMissing, &entry.compressedSize},
                                    std::pair{offsetMissing, &entry.localOffset}}) {
        if (!missing) continue;
        if (next + 8 > field.size()) return false;
        *value = get64(field, next);
        next += 8;
      }
      return true;
    }
    at += 4 + length;
  }
  return false;
}

// The extra field of kind `id`, or nullopt.
std::optional<std::string_view> extraField(std::string_view extra, std::uint16_t id) {
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t length = get16(extra, at + 2);
    if (at + 4 + length > extra.size()) return std::nullopt;
    if (get16(extra, at) == id) return extra.substr(at + 4, length);
    at += 4 + length;
  }
  return std::nullopt;
}

// A name flagged UTF-8 must be UTF-8, as must the name of a Unicode
// Path field whose CRC is that of the entry's name (which it then gives:
// a field for another name is left alone, as Info-ZIP leaves it).
bool takeUnicodePath(std::string_view extra, ZipEntry& entry) {
  if (entry.flags & kUtf8Name) return isUtf8(entry.name);
  std::optional<std::string_view> field = extraField(extra, kUnicodePathExtra);
  if (!field || field->size() < 5 || (*field)[0] != 1 ||
      get32(*field, 1) != crc32Of(0, entry.name)) {
    return true;
  }
  const std::string_view name = field->substr(5);
  if (!isUtf8(name)) return false;
  entry.unicodePath = std::string(name);
  return true;
}

// The time of last change a UT or an NTFS extra field gives, in seconds
// since 1970 UTC.
std::optional<std::int64_t> utcTimeOf(std::string_view extra) {
  if (std::optional<std::string_view> ut = extraField(extra, kTimeExtra)) {
    // Flags, then the times they name: the change time first.
    if (ut->size() >= 5 && ((*ut)[0] & 1)) return std::int64_t{get32(*ut, 1)};
  }
  if (std::optional<std::string_view> ntfs = extraField(extra, kNtfsExtra)) {
    // Four reserved bytes, then tagged attributes; tag 1: the change,
    // access and creation times in 100 ns since 1601 UTC.
    constexpr std::int64_t kFrom1601 = 11644473600;
    for (std::size_t at = 4; at + 4 <= ntfs->size();) {
      const std::uint16_t tag = get16(*ntfs, at), length = get16(*ntfs, at + 2);
      if (ntfs->size() - at - 4 < length) break;
      if (tag == 1 && length >= 8) {
        return static_cast<std::int64_t>(get64(*ntfs, at + 4) / 10000000) - kFrom1601;
      }
      at += 4 + length;
    }
  }
  return std::nullopt;
}

// The owner an Info-ZIP Unix extra field ("ux", version 1) gives: the
// user's and the group's numbers, each of 1 to 4 bytes.
std::optional<FileOwner> ownerOf(std::string_view extra) {
  std::optional<std::string_view> ux = extraField(extra, kUnixOwnerExtra);
  if (!ux || ux->size() < 2 || (*ux)[0] != 1) return std::nullopt;
  auto number = [&](std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
      value = (value << 8) | static_cast<unsigned char>((*ux)[at + i]);
    return value;
  };
  const std::size_t uidSize = static_cast<unsigned char>((*ux)[1]);
  if (uidSize < 1 || uidSize > 4 || ux->size() < 3 + uidSize) return std::nullopt;
  const std::size_t gidSize = static_cast<unsigned char>((*ux)[2 + uidSize]);
  if (gidSize < 1 || gidSize > 4 || ux->size() < 3 + uidSize + gidSize) return std::nullopt;
  return FileOwner{number(2, uidSize), number(3 + uidSize, gidSize)};
}

// What a local header says of its entry.
struct LocalSays {
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0, size = 0;
  bool zip64 = false;  // it holds a ZIP64 field: a data descriptor's sizes take 8 bytes
};

// The sizes of a local header, from its ZIP64 field where they hold all
// ones; false when that field is missing or short. The field holds both
// sizes, or only those that do not fit.
bool localSizes(std::string_view extra, std::uint32_t compressed, std::uint32_t size,
                LocalSays& says) {
  says.compressedSize = compressed;
  says.size = size;
  std::optional<std::string_view> field = extraField(extra, kZip64Extra);
  says.zip64 = field.has_value();
  if (compressed != kMax32 && size != kMax32) return true;
  if (!field) return false;
  if (field->size() >= 16) {
    if (size == kMax32) says.size = get64(*field, 0);
    if (compressed == kMax32) says.compressedSize = get64(*field, 8);
    return true;
  }
  if (field->size() < 8 || (size == kMax32 && compressed == kMax32)) return false;
  (size == kMax32 ? says.size : says.compressedSize) = get64(*field, 0);
  return true;
}

// Where the data descriptor after an entry's data ends, when it says what
// the central directory says (with or without its signature, sizes in 4
// or 8 bytes); nullopt otherwise.
std::optional<std::uint64_t> descriptorEnd(std::string_view bytes, std::uint64_t at,
                                           const ZipEntry& entry, bool zip64) {
  for (bool signed_ : {true, false}) {
    for (std::size_t width : {zip64 ? 8u : 4u, zip64 ? 4u : 8u}) {
      const std::size_t from = signed_ ? 4 : 0;
      const std::size_t length = from + 4 + 2 * width;
      if (length > bytes.size()) continue;
      if (signed_ && get32(bytes, 0) != kDataDescriptorSignature) continue;
      auto number = [&](std::size_t offset) -> std::uint64_t {
        return width == 8 ? get64(bytes, offset) : get32(bytes, offset);
      };
      if (get32(bytes, from) == entry.crc && number(from + 4) == entry.compressedSize &&
          number(from + 4 + width) == entry.size) {
        return at + length;
      }
    }
  }
  return std::nullopt;
}

// Checks an entry's local header against its central record: the same
// name, method and flags that matter, the same CRC and sizes (which a
// data descriptor, when flagged, says after the data instead), all of it
// before `centralStart`. Sets the entry's data offset and gives where
// its record ends: damaged or unreadable otherwise.
Problem checkLocal(Window& window, ZipEntry& entry, std::uint64_t centralStart,
                   std::uint64_t& recordEnd) {
  auto missing = [&] { return window.failed() ? Problem::unreadable : Problem::damaged; };
  std::optional<std::string_view> fixed = window.at(entry.localOffset, kLocalHeaderSize);
  if (!fixed) return missing();
  const std::string_view header = *fixed;
  if (get32(header, 0) != kLocalHeader) return Problem::damaged;
  const std::uint16_t flags = get16(header, 6), method = get16(header, 8);
  const std::uint32_t crc = get32(header, 14), compressed = get32(header, 18),
                      size = get32(header, 22);
  const std::size_t nameLength = get16(header, 26), extraLength = get16(header, 28);
  if (nameLength != entry.name.size()) return Problem::damaged;
  std::optional<std::string_view> whole =
      window.at(entry.localOffset, kLocalHeaderSize + nameLength + extraLength);
  if (!whole) return missing();
  const std::uint64_t dataAt = entry.localOffset + whole->size();
  const std::string_view rest = whole->substr(kLocalHeaderSize);
  constexpr std::uint16_t kMustAgree = kEncrypted | kDataDescriptor | kStrongEncryption | kUtf8Name;
  if (rest.substr(0, nameLength) != entry.name || ((flags ^ entry.flags) & kMustAgree) != 0 ||
      method != entry.method) {
    return Problem::damaged;
  }
  LocalSays says;
  says.crc = crc;
  if (!localSizes(rest.substr(nameLength), compressed, size, says)) {
    return Problem::damaged;
  }
  const bool described = (entry.flags & kDataDescriptor) != 0;
  auto agrees = [&](std::uint64_t local, std::uint64_t central) {
    return local == central || (described && local == 0);
  };
  if (!agrees(says.crc, entry.crc) || !agrees(says.compressedSize, entry.compressedSize) ||
      !agrees(says.size, entry.size)) {
    return Problem::damaged;
  }
  if (!entry.utcTime) entry.utcTime = utcTimeOf(rest.substr(nameLength));
  if (!entry.owner) entry.owner = ownerOf(rest.substr(nameLength));
  if (centralStart - dataAt < entry.compressedSize) return Problem::damaged;
  entry.dataOffset = dataAt;
  recordEnd = dataAt + entry.compressedSize;
  if (described) {
    constexpr std::size_t kLongest = 24;
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(kLongest, centralStart - recordEnd));
    std::optional<std::string_view> descriptor = window.at(recordEnd, room);
    if (!descriptor) return missing();
    std::optional<std::uint64_t> end = descriptorEnd(*descriptor, recordEnd, entry, says.zip64);
    if (!end) return Problem::damaged;
    recordEnd = *end;
  }
  return Problem::none;
}

// The directory, read as if `shift` bytes came before the archive.
ZipDirectory readShifted(InputFile& archive, const EndRecord& end, std::uint64_t shift) {
  ZipDirectory directory;
  directory.problem = Problem::damaged;
  if (end.centralOffset > end.at || shift > end.at - end.centralOffset) return directory;
  const std::uint64_t centralStart = end.centralOffset + shift;
  // Each entry takes at least a central header: that bounds the count
  // before anything is reserved for it.
  if (end.count > (end.at - centralStart) / kCentralHeaderSize) return directory;
  Window window(archive, end.at);
  auto fail = [&] {
    directory.problem = window.failed() ? Problem::unreadable : Problem::damaged;
    directory.entries.clear();
    return directory;
  };
  directory.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(end.count, 1 << 16)));
  std::uint64_t at = centralStart;
  for (std::uint64_t i = 0; i < end.count; ++i) {
    std::optional<std::string_view> fixed = window.at(at, kCentralHeaderSize);
    if (!fixed || get32(*fixed, 0) != kCentralHeader) return fail();
    const std::size_t nameLength = get16(*fixed, 28);
    const std::size_t extraLength = get16(*fixed, 30);
    const std::size_t commentLength = get16(*fixed, 32);
    const std::size_t length = kCentralHeaderSize + nameLength + extraLength + commentLength;
    std::optional<std::string_view> whole = window.at(at, length);
    if (!whole) return fail();
    const std::string_view bytes = *whole;
    if (get16(bytes, 34) != 0) return fail();
    ZipEntry entry;
    entry.madeBy = get16(bytes, 4);
    entry.flags = get16(bytes, 8);
    entry.method = get16(bytes, 10);
    entry.time = get16(bytes, 12);
    entry.date = get16(bytes, 14);
    entry.crc = get32(bytes, 16);
    entry.compressedSize = get32(bytes, 20);
    entry.size = get32(bytes, 24);
    entry.externalAttributes = get32(bytes, 38);
    entry.localOffset = get32(bytes, 42);
    entry.name = std::string(bytes.substr(kCentralHeaderSize, nameLength));
    std::string_view extra = bytes.substr(kCentralHeaderSize + nameLength, extraLength);
    if (!takeZip64(extra, entry, entry.size == kMax32, entry.compressedSize == kMax32,
                   entry.localOffset == kMax32)) {
      return fail();
    }
    if (entry.localOffset >= end.centralOffset) return fail();
    entry.localOffset += shift;
    if (!takeUnicodePath(extra, entry)) return fail();
    entry.utcTime = utcTimeOf(extra);
    entry.owner = ownerOf(extra);
    directory.entries.push_back(std::move(entry));
    at += length;
  }
  // Every record is checked, and none may share a byte with another,
  // before anything is unpacked: in the order they lie in the file, read
  // through a window that only moves on.
  std::vector<std::size_t> order(directory.entries.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return directory.entries[a].localOffset < directory.entries[b].localOffset;
  });
  constexpr std::size_t kLocalPiece = 1 << 14;
  Window local(archive, centralStart, kLocalPiece);
  std::uint64_t previousEnd = 0;
  for (std::size_t i : order) {
    ZipEntry& entry = directory.entries[i];
    std::uint64_t recordEnd = 0;
    Problem problem = entry.localOffset < previousEnd
                          ? Problem::damaged
                          : checkLocal(local, entry, centralStart, recordEnd);
    if (problem != Problem::none) {
      directory.problem = problem;
      directory.entries.clear();
      return directory;
    }
    previousEnd = recordEnd;
  }
  directory.centralStart = centralStart;
  directory.prefix = shift;
  directory.problem = Problem::none;
  return directory;
}

}  // namespace

ZipDirectory readDirectory(InputFile& archive) {
  ZipDirectory directory;
  directory.problem = Problem::damaged;
  std::optional<EndRecord> end = findEnd(archive, directory.problem);
  if (!end) return directory;
  // Bytes before the archive (a self-extractor) shift every offset: by
  // as many as the locator says, or else as lie between where the
  // directory is said to end and where the end record is. A directory
  // whose recorded size is wrong is found where its offset says.
  std::vector<std::uint64_t> shifts;
  if (end->shift) {
    shifts.push_back(*end->shift);
  } else {
    if (end->centralOffset <= end->at && end->centralSize <= end->at - end->centralOffset) {
      shifts.push_back(end->at - end->centralOffset - end->centralSize);
    }
    if (shifts.empty() || shifts.front() != 0) shifts.push_back(0);
  }
  for (std::uint64_t shift : shifts) {
    directory = readShifted(archive, *end, shift);
    if (directory.problem != Problem::damaged) return directory;
  }
  return directory;
}

bool isSupported(const ZipEntry& entry) {
  return (entry.flags & (kEncrypted | kStrongEncryption)) == 0 &&
         (entry.method == kStored || entry.method == kDeflated);
}

std::optional<std::uint64_t> dataStart(InputFile& archive, const ZipEntry& entry,
                                       std::uint64_t dataEnd) {
  if (entry.localOffset > dataEnd || dataEnd - entry.localOffset < kLocalHeaderSize) {
    return std::nullopt;
  }
  std::optional<std::string> header = readExactly(archive, entry.localOffset, kLocalHeaderSize);
  if (!header || get32(*header, 0) != kLocalHeader) return std::nullopt;
  const std::size_t nameLength = get16(*header, 26);
  const std::size_t extraLength = get16(*header, 28);
  if (nameLength != entry.name.size()) return std::nullopt;
  std::optional<std::string> name =
      readExactly(archive, entry.localOffset + kLocalHeaderSize, nameLength);
  if (!name || *name != entry.name) return std::nullopt;
  const std::uint64_t start = entry.localOffset + kLocalHeaderSize + nameLength + extraLength;
  if (start > dataEnd || dataEnd - start < entry.compressedSize) return std::nullopt;
  return start;
}

ExtractResult extractEntry(InputFile& archive, const ZipEntry& entry, std::uint64_t start,
                           const std::function<bool(std::string_view)>& out,
                           const std::function<bool()>& stop) {
  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
  char input[kPiece];
  auto give = [&](std::string_view piece) {
    produced += piece.size();
    if (produced > entry.size) return ExtractResult::damaged;
    crc = crc32Of(crc, piece);
    return out(piece) ? ExtractResult::done : ExtractResult::writeFailed;
  };
  // The next piece of the entry's data, into `input`; its size in `got`.
  std::uint64_t consumed = 0;
  auto readNext = [&](std::size_t& got) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(sizeof input, entry.compressedSize - consumed));
    std::optional<std::size_t> read = archive.readAt(start + consumed, input, want);
    if (!read) return ExtractResult::unreadable;
    if (*read == 0) return ExtractResult::damaged;
    consumed += *read;
    got = *read;
    return ExtractResult::done;
  };
  if (entry.method == kStored) {
    if (entry.compressedSize != entry.size) return ExtractResult::damaged;
    while (consumed < entry.compressedSize) {
      if (stop()) return ExtractResult::interrupted;
      std::size_t got = 0;
      if (ExtractResult r = readNext(got); r != ExtractResult::done) return r;
      if (ExtractResult r = give(std::string_view(input, got)); r != ExtractResult::done) return r;
    }
  } else {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    struct End {
      z_stream& s;
      ~End() { inflateEnd(&s); }
    } end{stream};
    char output[kPiece];
    int status = Z_OK;
    // A call that filled the output may have more to give from the input
    // it already has: inflate is called again before more input is read,
    // or its absence taken for damage.
    bool outputFull = false;
    while (status != Z_STREAM_END) {
      if (stop()) return ExtractResult::interrupted;
      if (stream.avail_in == 0 && !outputFull) {
        if (consumed == entry.compressedSize) return ExtractResult::damaged;
        std::size_t got = 0;
        if (ExtractResult r = readNext(got); r != ExtractResult::done) return r;
        stream.next_in = reinterpret_cast<Bytef*>(input);
        stream.avail_in = static_cast<uInt>(got);
      }
      // No more than one byte past the declared size is ever made: the
      // size is a limit, not a hint.
      stream.next_out = reinterpret_cast<Bytef*>(output);
      stream.avail_out = static_cast<uInt>(
          std::min<std::uint64_t>(sizeof output, entry.size - std::min(produced, entry.size) + 1));
      status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        return ExtractResult::damaged;
      }
      const std::size_t made =
          static_cast<std::size_t>(reinterpret_cast<char*>(stream.next_out) - output);
      outputFull = stream.avail_out == 0;
      if (status == Z_BUF_ERROR && made == 0 && stream.avail_in != 0) return ExtractResult::damaged;
      if (ExtractResult r = give(std::string_view(output, made)); r != ExtractResult::done) {
        return r;
      }
    }
  }
  if (produced != entry.size || crc != entry.crc) return ExtractResult::damaged;
  return ExtractResult::done;
}

}  // namespace zip
