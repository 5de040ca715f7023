/*
 * Checks a deflated entry by inflating its blocks independently, with bytes of the source standing
 * in for the output of the blocks before. checkBlocks first holds the records against the entry,
 * then runs three steps through a pool: produce reads a block with its dictionary and expected
 * tail into a Task, a Decompressor inflates and compares it, and consume takes the verdict. The
 * matching tails link the blocks, for they show that the dictionary given to a later block is what
 * the archive itself unpacks to there. checkEntry turns the outcome into an ExtractResult or falls
 * back to serial extraction.
 */
#include "zip/block_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "zip/ordered_pool.h"

namespace zip {
namespace {

// Holds copies of all that a worker needs for one block, so that a worker touches neither file.
struct Task {
  Block block;
  std::string compressed;
  std::string dictionary;  // the source's bytes before the block
  std::string tail;        // the source's last bytes of the block
};

// A worker's inflate stream, made at its first block and reset for each
// next one, and the buffer it inflates into.
class Decompressor {
 public:
  // Not copyable, because zlib's inner state belongs to one z_stream and inflateEnd must free it
  // once.
  Decompressor() noexcept = default;
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() {
    if (ready_) inflateEnd(&stream_);
  }

  // Whether the block unpacks to exactly what its record and the source say.
  bool check(const Task& task) {
    if (!ready_) {
      if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
      ready_ = true;
    } else {
      // The reset keeps the allocated memory but drops the previous block's history, so the
      // dictionary has to be set after it, for each block anew.
      inflateReset(&stream_);
    }
    if (!task.dictionary.empty() &&
        inflateSetDictionary(&stream_, reinterpret_cast<const Bytef*>(task.dictionary.data()),
                             static_cast<uInt>(task.dictionary.size())) != Z_OK) {
      return false;
    }
    const std::uint32_t size = task.block.size;
    // One byte of room beyond the block's size, to see it overrun.
    buffer_.resize(std::size_t{size} + 1);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(task.compressed.data()));
    stream_.avail_in = static_cast<uInt>(task.compressed.size());
    stream_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
    stream_.avail_out = static_cast<uInt>(buffer_.size());
    const int status = inflate(&stream_, Z_NO_FLUSH);
    // All input must be used up and the output must have the exact size. A block recorded with 100
    // bytes that unpacks to more fills all 101 bytes of the buffer, and 101 is not 100.
    if (stream_.avail_in != 0 || buffer_.size() - stream_.avail_out != size) return false;
    if (task.block.last) {
      if (status != Z_STREAM_END) return false;
    } else {
      // At a block boundary, on a byte, not in the stream's last block.
      if (status != Z_OK && status != Z_BUF_ERROR) return false;
      // zlib adds 128 just after a block's end, 64 within the stream's last block, and the count
      // of unused bits in the last byte; exactly 128 rules out the other two.
      if (stream_.data_type != 128) return false;
    }
    if (crc32(0, reinterpret_cast<const Bytef*>(buffer_.data()), static_cast<uInt>(size)) !=
        task.block.crc) {
      return false;
    }
    // The CRC covers the whole block; this compares the end directly with the source, as later
    // dictionaries are built from it.
    return std::memcmp(buffer_.data() + size - task.tail.size(), task.tail.data(),
                       task.tail.size()) == 0;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
  std::string buffer_;
};

enum class Read { done, failed, short_ };

// `count` bytes from `offset` of `in`, all of them.
Read readFully(InputFile& in, std::uint64_t offset, std::size_t count, std::string& into) {
  // A single readAt may give fewer bytes than asked for, so the loop goes on until `count` are
  // there; 0 bytes before that means the file ended (short_), which callers tell apart from a
  // failed read.
  into.resize(count);
  for (std::size_t filled = 0; filled < count;) {
    std::optional<std::size_t> got =
        in.readAt(offset + filled, into.data() + filled, count - filled);
    if (!got) return Read::failed;
    if (*got == 0) return Read::short_;
    filled += *got;
  }
  return Read::done;
}

// Whether the records tile the entry's data and make its sizes and CRC.
bool tiles(const ZipEntry& entry, std::span<const Block> blocks) {
  if (entry.method != kDeflated || blocks.empty()) return false;
  std::uint64_t offset = 0, compressedOffset = 0;
  std::uint32_t crc = 0;
  for (const Block& block : blocks) {
    // After blocks of 100 and 50 bytes, the next one must start at offset 150. The limit on sizes
    // also keeps the buffer's size + 1 within zlib's 32-bit counts.
    if (block.offset != offset || block.compressedOffset != compressedOffset ||
        block.last != (&block == &blocks.back()) || block.size > kLargestBlock ||
        block.compressedSize > kLargestBlock) {
      return false;
    }
    offset += block.size;
    compressedOffset += block.compressedSize;
    // Combining gives the CRC of the joined bytes from the CRCs of the parts, without reading any
    // data; 0 is the CRC of no bytes.
    crc =
        static_cast<std::uint32_t>(crc32_combine(crc, block.crc, static_cast<z_off_t>(block.size)));
  }
  return offset == entry.size && compressedOffset == entry.compressedSize && crc == entry.crc;
}

}  // namespace

BlockCheck checkBlocks(InputFile& archive, const ZipEntry& entry, std::uint64_t dataStart,
                       std::span<const Block> blocks, InputFile& source, int workers,
                       const std::function<bool()>& stop) {
  if (!tiles(entry, blocks)) return BlockCheck::unproven;
  BlockCheck check = BlockCheck::sound;
  std::size_t next = 0;
  std::string window;  // the source's last kDictionarySize bytes before the next block

  auto produce = [&](Task& task) {
    if (next == blocks.size()) return Next::end;
    if (stop()) {
      check = BlockCheck::interrupted;
      return Next::abort;
    }
    task.block = blocks[next++];
    switch (readFully(archive, dataStart + task.block.compressedOffset, task.block.compressedSize,
                      task.compressed)) {
      case Read::done:
        break;
      case Read::failed:
        check = BlockCheck::unreadable;
        return Next::abort;
      case Read::short_:
        check = BlockCheck::damaged;
        return Next::abort;
    }
    // Taken before the window moves on, since the dictionary is what precedes this block, not its
    // own end.
    task.dictionary = window;
    if (!task.block.last) {
      const std::size_t length = std::min<std::size_t>(kDictionarySize, task.block.size);
      // A source that cannot be read says nothing about the archive, so this is unproven and not
      // damaged or unreadable.
      if (readFully(source, task.block.offset + task.block.size - length, length, task.tail) !=
          Read::done) {
        check = BlockCheck::unproven;
        return Next::abort;
      }
      if (length == kDictionarySize) {
        window = task.tail;
      } else {
        // Short blocks add up: with blocks of 10000 bytes the window holds 30000 after three, and
        // 40000 after the fourth, of which the first 7232 are dropped to leave 32768.
        window += task.tail;
        if (window.size() > kDictionarySize) window.erase(0, window.size() - kDictionarySize);
      }
    }
    return Next::task;
  };
  auto work = [](Task& task, Decompressor& decompressor) { return decompressor.check(task); };
  auto consume = [&](bool sound) {
    if (!sound) check = BlockCheck::unproven;
    return sound;
  };
  runInOrder<Task, bool, Decompressor>(workers, blockWindow(workers), produce, work, consume);
  return check;
}

ExtractResult checkEntry(InputFile& archive, const ZipEntry& entry, std::uint64_t dataStart,
                         std::span<const Block> blocks, InputFile& source, int workers,
                         const std::function<bool()>& stop) {
  switch (checkBlocks(archive, entry, dataStart, blocks, source, workers, stop)) {
    case BlockCheck::sound:
      return ExtractResult::done;
    case BlockCheck::damaged:
      return ExtractResult::damaged;
    case BlockCheck::unreadable:
      return ExtractResult::unreadable;
    case BlockCheck::interrupted:
      return ExtractResult::interrupted;
    case BlockCheck::unproven:
      // Also reached with no records at all, since tiles refuses an empty list before anything is
      // read. The serial pass then decides from the archive alone.
      break;
  }
  return extractEntry(
      archive, entry, dataStart, [](std::string_view) { return true; }, stop);
}

}  // namespace zip
