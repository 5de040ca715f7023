/*
 * Builds the archive as one forward stream: each entry's local header and data go through put(),
 * which counts bytes in written_, and that count becomes the entry's offset in the central
 * directory. Small files are read whole, packed in memory and written with a finished header; a
 * large file gets a provisional header that is overwritten once its sizes and CRC are known. An
 * entry joins entries_ only after its bytes are out, with its block list added to blocks_ at the
 * same index. finish() then turns entries_ into the central directory and end records, so it must
 * come once, after the last entry. The first write error stays in error_ and stops later puts.
 */
#include "zip/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "zip/ordered_pool.h"

namespace zip {
namespace {

// Sizes the stack buffers for reading and deflating, the input pieces of deflateAll, and the
// amount of central directory gathered before a write.
constexpr std::size_t kPiece = 1 << 16;
// Files up to this size are compressed in memory, and stored when that
// does not make them smaller; larger ones are deflated as they are read.
constexpr std::uint64_t kSmall = 1 << 20;

// Version 2.0 on Windows NTFS: a reader takes the names as they are (UTF-8
// where so marked), not as code page 437.
constexpr std::uint16_t kMadeBy = (10 << 8) | 20;
constexpr std::uint16_t kMadeByZip64 = 45;
// Version 2.0 on Unix, for names that are bytes; and the Unix file type of
// a regular file in its mode.
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 20;
constexpr std::uint32_t kRegularFile = 0100000;
constexpr std::uint32_t kArchiveAttribute = 0x20;

bool isAscii(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// ZIP64 outranks the method: a stored entry with ZIP64 fields still asks for 45, not 10.
std::uint16_t versionNeeded(const ZipEntry& entry, bool zip64) {
  if (zip64) return 45;
  return entry.method == kDeflated ? 20 : 10;
}

// Owns one raw deflate stream, good for a single run of input that ends with `last`. Do not copy
// it: zlib's internal state points back to its own z_stream, and two destructors would end the
// same state.
struct Deflater {
  z_stream stream{};
  bool ready = false;
  Deflater() {
    // The negative window bits make zlib leave out its header and checksum; ZIP keeps the CRC in
    // its own headers.
    ready = deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9,
                         Z_DEFAULT_STRATEGY) == Z_OK;
    if (!ready) throw std::bad_alloc();
  }
  ~Deflater() {
    if (ready) deflateEnd(&stream);
  }
  // Deflates `input` (all of it) onto `output`; `last` ends the stream.
  void run(std::string_view input, bool last, std::string& output) {
    // The cast is needed because next_in is not const by default; deflate does not write to its
    // input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    char buffer[kPiece];
    int status;
    // A full buffer may mean more output is pending, so deflate is called again. Once room is left
    // over, the input has been consumed; on the last piece the loop also waits for Z_STREAM_END,
    // or the stream would be cut short.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      output.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
  }
};

// The extra fields an entry's headers carry besides ZIP64 sizes: its UTC
// time, its owner on a Unix host (as Info-ZIP's zip writes it, 4 bytes
// each), and the UTF-8 name of an entry not flagged UTF-8 (kept from
// another archive).
std::string extraFieldsOf(const ZipEntry& entry) {
  // Used for both the local and the central header. addLarge writes its local header twice, so
  // nothing read here may change in between, or the second header would differ in length and
  // overwrite file data.
  std::string extra;
  if (entry.utcTime && *entry.utcTime >= 0 && *entry.utcTime <= kMax32) {
    put16(extra, kTimeExtra);
    // One flag byte and four bytes of time.
    put16(extra, 5);
    extra += '\x01';  // the time of last change, alone
    put32(extra, static_cast<std::uint32_t>(*entry.utcTime));
  }
  if (entry.owner) {
    put16(extra, kUnixOwnerExtra);
    // The version byte, then a length byte and four bytes for each of the two ids: 1 + 5 + 5 = 11.
    put16(extra, 11);
    extra += '\x01';  // version 1
    extra += '\x04';
    put32(extra, entry.owner->uid);
    extra += '\x04';
    put32(extra, entry.owner->gid);
  }
  if (!entry.unicodePath.empty() && !(entry.flags & kUtf8Name)) {
    put16(extra, kUnicodePathExtra);
    put16(extra, static_cast<std::uint16_t>(5 + entry.unicodePath.size()));
    extra += '\x01';
    // The CRC of the name in the header lets a reader see whether that name was changed later, in
    // which case the UTF-8 name no longer applies.
    put32(extra, crc32Of(0, entry.name));
    extra += entry.unicodePath;
  }
  return extra;
}

}  // namespace

std::string deflateAll(std::string_view bytes) {
  std::string output;
  Deflater deflater;
  // The comparison is strict so that the final run gets the remainder: 65,536 bytes go in one
  // final run, 65,537 as a piece of 65,536 and a final one of 1. Empty input still gets the final
  // run, which yields a valid empty stream.
  while (bytes.size() > kPiece) {
    deflater.run(bytes.substr(0, kPiece), false, output);
    bytes.remove_prefix(kPiece);
  }
  deflater.run(bytes, true, output);
  return output;
}

ZipWriter::ZipWriter(OutputFile& out, std::function<bool()> stop, std::uint64_t localZip64From)
    : out_(out), stop_(std::move(stop)), localZip64From_(localZip64From) {}

// Does nothing after an earlier failure. written_ advances even when the write fails, so it is a
// true offset only while error_ is none.
bool ZipWriter::put(std::string_view bytes) {
  if (error_ != HostError::none) return false;
  error_ = out_.write(bytes);
  written_ += bytes.size();
  return error_ == HostError::none;
}

// Without `zip64` the sizes are cut to 32 bits, so callers must decide on it first. The data
// descriptor flag is cleared because the sizes and CRC stand in the header itself.
std::string ZipWriter::localHeader(const ZipEntry& entry, bool zip64) const {
  std::string header;
  put32(header, kLocalHeader);
  put16(header, versionNeeded(entry, zip64));
  put16(header, entry.flags & ~kDataDescriptor);
  put16(header, entry.method);
  put16(header, entry.time);
  put16(header, entry.date);
  put32(header, entry.crc);
  put32(header, zip64 ? kMax32 : static_cast<std::uint32_t>(entry.compressedSize));
  put32(header, zip64 ? kMax32 : static_cast<std::uint32_t>(entry.size));
  const std::string extra = extraFieldsOf(entry);
  put16(header, static_cast<std::uint16_t>(entry.name.size()));
  // The ZIP64 field takes 20 bytes: 4 for its id and length, 16 for two sizes.
  put16(header, static_cast<std::uint16_t>((zip64 ? 20 : 0) + extra.size()));
  header += entry.name;
  if (zip64) {
    put16(header, kZip64Extra);
    put16(header, 16);
    // The uncompressed size comes first here, the reverse of the order in the fixed fields above.
    put64(header, entry.size);
    put64(header, entry.compressedSize);
  }
  header += extra;
  return header;
}

// `data` must come in empty, since its length doubles as the read offset. Reading goes on until a
// read gives nothing, so the length found, not in.size(), is what counts. After a failure or a
// stop, `data` holds a partial file.
ZipWriter::Result ZipWriter::readWhole(InputFile& in, std::string& data) {
  char buffer[kPiece];
  for (;;) {
    if (stop_()) return Result::interrupted;
    std::optional<std::size_t> got = in.readAt(data.size(), buffer, sizeof buffer);
    if (!got) return Result::readFailed;
    if (*got == 0) return Result::done;
    data.append(buffer, *got);
  }
}

// Touches only its two arguments, which lets addFiles run it on worker threads. Size and CRC are
// taken before `data` is replaced, as they describe the original bytes.
void ZipWriter::pack(ZipEntry& entry, std::string& data) {
  entry.size = data.size();
  entry.crc = crc32Of(0, data);
  std::string deflated = deflateAll(data);
  // A tie is stored: an empty file deflates to 2 bytes, 2 < 0 is false, and `data` stays as it
  // was.
  if (deflated.size() < data.size()) {
    entry.method = kDeflated;
    entry.flags |= kMaximumCompression;
    data = std::move(deflated);
  }
  entry.compressedSize = data.size();
}

bool ZipWriter::putSmall(ZipEntry& entry, std::string_view data) {
  // Set here and not in pack(), because the offset is known only when the entry's turn to be
  // written comes.
  entry.localOffset = written_;
  const bool zip64 = entry.size >= kMax32 || entry.compressedSize >= kMax32;
  if (!put(localHeader(entry, zip64)) || !put(data)) return false;
  entries_.push_back(std::move(entry));
  // An empty list keeps blocks_ in step with entries_, which blocks(i) relies on.
  blocks_.emplace_back();
  return true;
}

ZipWriter::Result ZipWriter::addLarge(ZipEntry& entry, InputFile& in, std::vector<Block>& blocks) {
  entry.method = kDeflated;
  entry.flags |= kMaximumCompression;
  // Chosen before the deflated size is known, since the header cannot grow once data follows it.
  // The default limit lies 16 MiB below the 32-bit maximum, leaving room for data that deflate
  // makes slightly larger.
  const bool zip64 = in.size() >= localZip64From_;
  const std::uint64_t headerAt = written_;
  if (!put(localHeader(entry, zip64))) return Result::writeFailed;
  // In blocks, whatever the number of workers, so that the archive's
  // bytes never depend on it.
  const Deflated deflated = deflateBlocks(
      in, workers_,
      [&](const Block& block, std::string_view piece) {
        blocks.push_back(block);
        return put(piece);
      },
      stop_);
  switch (deflated.result) {
    case Deflated::Result::done:
      break;
    case Deflated::Result::readFailed:
      return Result::readFailed;
    case Deflated::Result::writeFailed:
      return Result::writeFailed;
    case Deflated::Result::interrupted:
      return Result::interrupted;
  }
  entry.size = deflated.size;
  entry.compressedSize = deflated.compressedSize;
  entry.crc = deflated.crc;
  // A file that grew past what its header can say while it was read.
  if (!zip64 && (entry.size >= kMax32 || entry.compressedSize >= kMax32)) {
    // Counted as a failed read, so addFiles leaves this file out and goes on with the next.
    return Result::readFailed;
  }
  // Goes around put() because it replaces bytes already counted; written_ must stay at the end of
  // the data.
  error_ = out_.writeAt(headerAt, localHeader(entry, zip64));
  return error_ == HostError::none ? Result::done : Result::writeFailed;
}

ZipWriter::Result ZipWriter::addFile(std::string_view name, DosStamp stamp, InputFile& in) {
  FileDetails details;
  details.dos = stamp;
  return addFile(name, details, in);
}

ZipEntry ZipWriter::entryFor(std::string_view name, const FileDetails& details) {
  constexpr std::uint32_t kReadOnlyAttribute = 0x01;
  ZipEntry entry;
  entry.name = std::string(name);
  // Plain ASCII needs no flag, and bytes that are not valid UTF-8 must not claim it.
  entry.flags = isAscii(name) || !isUtf8(name) ? 0 : kUtf8Name;
  entry.time = details.dos.time;
  entry.date = details.dos.date;
  entry.madeBy = kMadeBy;
  entry.externalAttributes = kArchiveAttribute | (details.readOnly ? kReadOnlyAttribute : 0);
  // A name that is not UTF-8 (bytes a Unix host keeps, such as a board's
  // code page 437 names) cannot be flagged: it goes as a Unix host's, as
  // Info-ZIP's zip writes it, so that readers keep its bytes rather than
  // read them as code page 437. Such an entry holds a Unix mode too.
  if (!isUtf8(name)) {
    entry.madeBy = kMadeByUnix;
    // The Unix mode sits in the upper 16 bits, the DOS attributes in the lower: a writable file
    // gets 0100644 octal, 0x81a4, and so 0x81a40020 in all.
    entry.externalAttributes |= (kRegularFile | (details.readOnly ? 0444u : 0644u)) << 16;
  }
  entry.utcTime = details.utc;
  entry.owner = details.owner;
  return entry;
}

ZipWriter::Result ZipWriter::addFile(std::string_view name, const FileDetails& details,
                                     InputFile& in) {
  ZipEntry entry = entryFor(name, details);
  // A file of exactly 1 MiB still takes the small path. A small file that cannot be read leaves
  // nothing in the archive; a large one may leave a header and data that no central entry names,
  // and the next entry starts after them.
  if (in.size() > kSmall) {
    entry.localOffset = written_;
    std::vector<Block> blocks;
    Result result = addLarge(entry, in, blocks);
    if (result == Result::done) {
      entries_.push_back(std::move(entry));
      blocks_.push_back(std::move(blocks));
    }
    return result;
  }
  std::string data;
  if (Result read = readWhole(in, data); read != Result::done) return read;
  pack(entry, data);
  return putSmall(entry, data) ? Result::done : Result::writeFailed;
}

// Each pass of the loop runs a stretch of small files through the pool, then adds the large file
// that ended it, if any. The order holds because the pool has finished before the large file
// starts.
ZipWriter::Result ZipWriter::addFiles(const std::function<std::optional<FileToAdd>()>& next,
                                      const std::function<void(std::size_t, Event)>& told) {
  // A small file, read and waiting for a worker, then deflated and waiting
  // for its turn; or a file to leave out in its turn.
  struct Packing {
    // Serves as both the pool's task and its result, so the file's tag and outcome travel with its
    // data to consume.
    ZipEntry entry;
    std::string data;
    std::size_t tag = 0;
    bool leftOut = false;
    bool interrupted = false;  // its reading was stopped
  };
  struct NoScratch {};
  Result failure = Result::done;
  std::optional<FileToAdd> large;  // ends a run of small files
  bool done = false;
  while (!done) {
    // A stop ends the reading; what was read before it is still written,
    // as a run on one thread would have written it by then.
    auto produce = [&](Packing& packing) {
      if (failure == Result::interrupted) return Next::end;
      if (stop_()) {
        failure = Result::interrupted;
        return Next::end;
      }
      std::optional<FileToAdd> file = next();
      if (!file) {
        done = true;
        return Next::end;
      }
      if (file->in && file->in->size() > kSmall) {
        // Held back until the small files before it are written; `done` stays false, so the loop
        // resumes after it.
        large = std::move(file);
        return Next::end;
      }
      packing.tag = file->tag;
      // readWhole appends from data.size(), so leftovers would shift the read offset.
      packing.data.clear();
      packing.interrupted = false;
      packing.leftOut = !file->in;
      if (packing.leftOut) return Next::task;
      packing.entry = entryFor(file->name, file->details);
      const Result read = readWhole(*file->in, packing.data);
      // Still handed on as a task: consume must report `writing` for it in its turn before ending
      // the run. The next call to produce sees `failure` and stops reading.
      if (read == Result::interrupted) failure = read;
      packing.interrupted = read == Result::interrupted;
      packing.leftOut = read == Result::readFailed;
      return Next::task;
    };
    auto work = [](Packing& packing, NoScratch&) {
      if (!packing.leftOut && !packing.interrupted) pack(packing.entry, packing.data);
      return std::move(packing);
    };
    auto consume = [&](Packing&& packed) {
      if (packed.leftOut) {
        told(packed.tag, Event::leftOut);
        return true;
      }
      told(packed.tag, Event::writing);
      if (packed.interrupted) return false;
      if (!putSmall(packed.entry, packed.data)) {
        failure = Result::writeFailed;
        return false;
      }
      told(packed.tag, Event::written);
      return true;
    };
    // Both checks are needed: a stop noticed in produce ends the input like a normal end would,
    // and only `failure` tells them apart.
    if (!runInOrder<Packing, Packing, NoScratch>(workers_, blockWindow(workers_), produce, work,
                                                 consume) ||
        failure != Result::done) {
      return failure;
    }
    if (large) {
      FileToAdd file = std::move(*large);
      large.reset();
      told(file.tag, Event::writing);
      const Result result = addFile(file.name, file.details, *file.in);
      // A file that cannot be read is left out and the run continues; a failed write or a stop
      // ends it.
      if (result != Result::done && result != Result::readFailed) return result;
      told(file.tag, result == Result::done ? Event::written : Event::leftOut);
    }
  }
  return Result::done;
}

// The sizes, CRC and method are taken from `original` unchecked against the data; only the offset
// and the descriptor flag are changed.
ZipWriter::Result ZipWriter::copyEntry(const ZipEntry& original, InputFile& from,
                                       std::uint64_t dataStart) {
  ZipEntry entry = original;
  entry.flags &= ~kDataDescriptor;
  entry.localOffset = written_;
  const bool zip64 = entry.size >= kMax32 || entry.compressedSize >= kMax32;
  if (!put(localHeader(entry, zip64))) return Result::writeFailed;
  char buffer[kPiece];
  for (std::uint64_t done = 0; done < entry.compressedSize;) {
    if (stop_()) return Result::interrupted;
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(sizeof buffer, entry.compressedSize - done));
    std::optional<std::size_t> got = from.readAt(dataStart + done, buffer, want);
    // Data that ends before compressedSize is a failure, since the header already promises that
    // length.
    if (!got || *got == 0) return Result::readFailed;
    if (!put(std::string_view(buffer, *got))) return Result::writeFailed;
    done += *got;
  }
  entries_.push_back(std::move(entry));
  blocks_.emplace_back();
  return Result::done;
}

HostError ZipWriter::finish() {
  const std::uint64_t centralAt = written_;
  std::string central;
  for (const ZipEntry& entry : entries_) {
    std::string extra;
    // Holds just the values that do not fit, in this fixed order; a reader knows which are present
    // from the fields set to the 32-bit maximum. With only the offset too large, the field is 8
    // bytes plus its 4-byte head.
    if (entry.size >= kMax32) put64(extra, entry.size);
    if (entry.compressedSize >= kMax32) put64(extra, entry.compressedSize);
    if (entry.localOffset >= kMax32) put64(extra, entry.localOffset);
    const bool zip64 = !extra.empty();
    const std::string fields = extraFieldsOf(entry);
    put32(central, kCentralHeader);
    // Keeps the host in the upper byte and replaces the version in the lower: 0x0a14 becomes
    // 0x0a2d.
    put16(central, zip64 ? static_cast<std::uint16_t>((entry.madeBy & 0xff00) | kMadeByZip64)
                         : entry.madeBy);
    put16(central, versionNeeded(entry, zip64));
    put16(central, entry.flags & ~kDataDescriptor);
    put16(central, entry.method);
    put16(central, entry.time);
    put16(central, entry.date);
    put32(central, entry.crc);
    put32(central,
          static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.compressedSize, kMax32)));
    put32(central, static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.size, kMax32)));
    put16(central, static_cast<std::uint16_t>(entry.name.size()));
    put16(central, static_cast<std::uint16_t>((zip64 ? extra.size() + 4 : 0) + fields.size()));
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, entry.externalAttributes);
    put32(central, static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.localOffset, kMax32)));
    central += entry.name;
    if (zip64) {
      put16(central, kZip64Extra);
      put16(central, static_cast<std::uint16_t>(extra.size()));
      central += extra;
    }
    central += fields;
    // Written out in parts so that memory stays bounded with many entries.
    if (central.size() >= kPiece) {
      if (!put(central)) return error_;
      central.clear();
    }
  }
  if (!put(central)) return error_;
  // Correct only after the last part of the directory has gone through put().
  const std::uint64_t centralSize = written_ - centralAt;
  const std::uint64_t count = entries_.size();
  std::string end;
  // The limits count as too large themselves, because a field holding its maximum sends the reader
  // to the ZIP64 record: 65,534 entries fit the old record, 65,535 do not.
  const bool zip64 = count >= kMax16 || centralSize >= kMax32 || centralAt >= kMax32;
  if (zip64) {
    const std::uint64_t zip64EndAt = written_;
    put32(end, kZip64EndOfCentral);
    // The length leaves out the signature and this field itself, 4 + 8 bytes: the record is 56
    // bytes long, so 44 is written.
    put64(end, kZip64EndOfCentralSize - 12);
    put16(end, kMadeByZip64);
    put16(end, 45);
    put32(end, 0);
    put32(end, 0);
    put64(end, count);
    put64(end, count);
    put64(end, centralSize);
    put64(end, centralAt);
    put32(end, kZip64Locator);
    put32(end, 0);
    // Taken before `end` is written, when written_ was still the place where the ZIP64 record
    // begins.
    put64(end, zip64EndAt);
    put32(end, 1);
  }
  put32(end, kEndOfCentral);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kMax16)));
  put16(end, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kMax16)));
  put32(end, static_cast<std::uint32_t>(std::min<std::uint64_t>(centralSize, kMax32)));
  put32(end, static_cast<std::uint32_t>(std::min<std::uint64_t>(centralAt, kMax32)));
  put16(end, 0);
  // The return value can be ignored, as error_ carries the outcome.
  put(end);
  return error_;
}

}  // namespace zip
