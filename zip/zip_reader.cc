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

struct EndRecord {
  std::uint64_t count = 0;
  std::uint64_t centralSize = 0;
  std::uint64_t centralOffset = 0;
  std::uint64_t at = 0;  // where the end records begin
};

// The end of central directory record: the last signature in the file's
// tail whose comment runs exactly to the end of the file.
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
    if (at + kEndOfCentralSize + get16(*tail, at + 20) != tail->size()) continue;
    const std::string_view record = std::string_view(*tail).substr(at);
    // One disk only.
    if (get16(record, 4) != 0 || get16(record, 6) != 0 || get16(record, 8) != get16(record, 10)) {
      return std::nullopt;
    }
    EndRecord end{get16(record, 10), get32(record, 12), get32(record, 16), tailStart + at};
    // A ZIP64 locator just before it names the ZIP64 end record.
    if (end.at >= kZip64LocatorSize) {
      std::optional<std::string> locator =
          readExactly(archive, end.at - kZip64LocatorSize, kZip64LocatorSize);
      if (!locator) {
        problem = Problem::unreadable;
        return std::nullopt;
      }
      if (get32(*locator, 0) == kZip64Locator) {
        const std::uint64_t zip64At = get64(*locator, 8);
        if (get32(*locator, 4) != 0 || get32(*locator, 16) > 1 ||
            zip64At > end.at - kZip64LocatorSize ||
            end.at - kZip64LocatorSize - zip64At < kZip64EndOfCentralSize) {
          return std::nullopt;
        }
        std::optional<std::string> zip64 = readExactly(archive, zip64At, kZip64EndOfCentralSize);
        if (!zip64) {
          problem = Problem::unreadable;
          return std::nullopt;
        }
        if (get32(*zip64, 0) != kZip64EndOfCentral || get32(*zip64, 16) != 0 ||
            get32(*zip64, 20) != 0 || get64(*zip64, 24) != get64(*zip64, 32)) {
          return std::nullopt;
        }
        end = EndRecord{get64(*zip64, 32), get64(*zip64, 40), get64(*zip64, 48), zip64At};
      }
    }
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

}  // namespace

ZipDirectory readDirectory(InputFile& archive) {
  ZipDirectory directory;
  directory.problem = Problem::damaged;
  std::optional<EndRecord> end = findEnd(archive, directory.problem);
  if (!end) return directory;
  directory.problem = Problem::damaged;
  if (end->centralOffset > end->at || end->centralSize > end->at - end->centralOffset) {
    return directory;
  }
  // Each entry takes at least a central header: that bounds the count
  // before anything is reserved for it.
  if (end->count > end->centralSize / kCentralHeaderSize) return directory;
  std::optional<std::string> central =
      readExactly(archive, end->centralOffset, static_cast<std::size_t>(end->centralSize));
  if (!central) {
    directory.problem = Problem::unreadable;
    return directory;
  }
  const std::string_view bytes = *central;
  directory.entries.reserve(static_cast<std::size_t>(end->count));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < end->count; ++i) {
    if (bytes.size() - at < kCentralHeaderSize || get32(bytes, at) != kCentralHeader) {
      return directory;
    }
    const std::size_t nameLength = get16(bytes, at + 28);
    const std::size_t extraLength = get16(bytes, at + 30);
    const std::size_t commentLength = get16(bytes, at + 32);
    const std::size_t length = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (bytes.size() - at < length || get16(bytes, at + 34) != 0) return directory;
    ZipEntry entry;
    entry.madeBy = get16(bytes, at + 4);
    entry.flags = get16(bytes, at + 8);
    entry.method = get16(bytes, at + 10);
    entry.time = get16(bytes, at + 12);
    entry.date = get16(bytes, at + 14);
    entry.crc = get32(bytes, at + 16);
    entry.compressedSize = get32(bytes, at + 20);
    entry.size = get32(bytes, at + 24);
    entry.externalAttributes = get32(bytes, at + 38);
    entry.localOffset = get32(bytes, at + 42);
    entry.name = std::string(bytes.substr(at + kCentralHeaderSize, nameLength));
    std::string_view extra = bytes.substr(at + kCentralHeaderSize + nameLength, extraLength);
    if (!takeZip64(extra, entry, entry.size == kMax32, entry.compressedSize == kMax32,
                   entry.localOffset == kMax32)) {
      return directory;
    }
    if (entry.localOffset >= end->centralOffset) return directory;
    directory.entries.push_back(std::move(entry));
    at += length;
  }
  directory.centralStart = end->centralOffset;
  directory.problem = Problem::none;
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
  std::uint64_t consumed = 0;
  if (entry.method == kStored) {
    if (entry.compressedSize != entry.size) return ExtractResult::damaged;
    while (consumed < entry.compressedSize) {
      if (stop()) return ExtractResult::interrupted;
      std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(sizeof input, entry.compressedSize - consumed));
      std::optional<std::size_t> got = archive.readAt(start + consumed, input, want);
      if (!got) return ExtractResult::unreadable;
      if (*got == 0) return ExtractResult::damaged;
      consumed += *got;
      if (ExtractResult r = give(std::string_view(input, *got)); r != ExtractResult::done) return r;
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
        std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(sizeof input, entry.compressedSize - consumed));
        std::optional<std::size_t> got = archive.readAt(start + consumed, input, want);
        if (!got) return ExtractResult::unreadable;
        if (*got == 0) return ExtractResult::damaged;
        consumed += *got;
        stream.next_in = reinterpret_cast<Bytef*>(input);
        stream.avail_in = static_cast<uInt>(*got);
      }
      stream.next_out = reinterpret_cast<Bytef*>(output);
      stream.avail_out = sizeof output;
      status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        return ExtractResult::damaged;
      }
      const std::size_t made = sizeof output - stream.avail_out;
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
