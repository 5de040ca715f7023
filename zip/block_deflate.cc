/*
 * Deflates an input in blocks on several workers so that the parts, joined in order, form one raw
 * stream. In deflateBlocks, produce reads a block and gives it the input's preceding bytes as
 * dictionary, a Compressor turns that Task into an Output, and consume places the result in the
 * stream, hands it on and adds it to the totals. Because dictionaries come from the input and not
 * from another block's output, no worker has to wait for another.
 */
#include "zip/block_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

#include "zip/ordered_pool.h"

namespace zip {
namespace {

struct Task {
  std::uint64_t offset = 0;
  std::string dictionary;  // the input's last bytes before the block
  std::string data;
  bool last = false;
};

// The worker leaves block.compressedOffset at 0, as it depends on the compressed sizes of the
// blocks before; consume fills it in.
struct Output {
  Block block;
  std::string bytes;
};

// A worker's deflate stream, made at its first block and reset for each
// next one, and the buffer it deflates into.
class Compressor {
 public:
  Compressor() noexcept = default;
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() {
    if (ready_) deflateEnd(&stream_);
  }

  Output run(const Task& task) {
    if (!ready_) {
      // The parameters of the serial deflate (zip_writer.cc).
      if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9,
                       Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
      }
      ready_ = true;
    } else {
      // Keeps the level and the allocated memory but forgets the last block's data, so a block's
      // bytes do not depend on what this worker did before. The dictionary must follow the reset
      // and precede the first deflate call.
      deflateReset(&stream_);
    }
    if (!task.dictionary.empty()) {
      deflateSetDictionary(&stream_, reinterpret_cast<const Bytef*>(task.dictionary.data()),
                           static_cast<uInt>(task.dictionary.size()));
    }
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(task.data.data()));
    stream_.avail_in = static_cast<uInt>(task.data.size());
    // Room for the whole block at once, and for the flush's bytes.
    const std::size_t room = deflateBound(&stream_, static_cast<uLong>(task.data.size())) + 64;
    if (buffer_.size() < room) buffer_.resize(room);
    // A sync flush ends the part on a whole byte without ending the stream, so the next part can
    // simply be appended; Z_FINISH marks the end and belongs to the last block alone.
    const int flush = task.last ? Z_FINISH : Z_SYNC_FLUSH;
    std::size_t used = 0;
    for (;;) {
      stream_.next_out = reinterpret_cast<Bytef*>(buffer_.data() + used);
      stream_.avail_out = static_cast<uInt>(buffer_.size() - used);
      const int status = deflate(&stream_, flush);
      if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END) {
        throw std::logic_error("deflate: a stream in a wrong state");
      }
      used = buffer_.size() - stream_.avail_out;
      // A flush is complete once room is left over, while a full buffer may mean that output is
      // still waiting. Resizing keeps the bytes written so far, and `used` says where to go on.
      if (task.last ? status == Z_STREAM_END : stream_.avail_out != 0) break;
      buffer_.resize(buffer_.size() * 2);
    }
    Output output;
    output.block.offset = task.offset;
    output.block.size = static_cast<std::uint32_t>(task.data.size());
    output.block.compressedSize = static_cast<std::uint32_t>(used);
    output.block.crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(task.data.data()), static_cast<uInt>(task.data.size())));
    output.block.last = task.last;
    output.bytes.assign(buffer_.data(), used);
    return output;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
  std::string buffer_;
};

}  // namespace

// One worker gives a window of 1 and eight give 16. With blocks of 512 KiB, those 16 hold 8 MiB of
// input.
std::size_t blockWindow(int workers) {
  return workers < 2 ? 1 : kBlocksPerWorker * static_cast<std::size_t>(workers);
}

Deflated deflateBlocks(InputFile& in, int workers,
                       const std::function<bool(const Block&, std::string_view)>& out,
                       const std::function<bool()>& stop, std::size_t blockSize) {
  // The records count a block's bytes in 32 bits.
  blockSize = blockSize == 0 ? kBlockSize : std::min<std::size_t>(blockSize, kLargestBlock);
  Deflated deflated;
  std::uint64_t offset = 0;
  std::string tail;  // the last kDictionarySize bytes read
  bool ended = false;

  auto produce = [&](Task& task) {
    if (ended) return Next::end;
    if (stop()) {
      deflated.result = Deflated::Result::interrupted;
      return Next::abort;
    }
    task.data.resize(blockSize);
    std::size_t filled = 0;
    // A read may give fewer bytes than asked for, so only 0 counts as the end. An empty input
    // leaves `filled` at 0 and still makes one last block, without which the stream would have no
    // end.
    while (filled < blockSize) {
      std::optional<std::size_t> got =
          in.readAt(offset + filled, task.data.data() + filled, blockSize - filled);
      if (!got) {
        deflated.result = Deflated::Result::readFailed;
        return Next::abort;
      }
      if (*got == 0) break;
      filled += *got;
    }
    task.data.resize(filled);
    bool last = filled < blockSize;
    if (!last) {
      // A full block is the last one when nothing follows it.
      char next;
      // With 512 KiB + 1 bytes of input this finds a byte, and the next block holds just that one.
      // Should the input shrink in between, the next block is empty but still finishes the stream.
      std::optional<std::size_t> got = in.readAt(offset + filled, &next, 1);
      if (!got) {
        deflated.result = Deflated::Result::readFailed;
        return Next::abort;
      }
      last = *got == 0;
    }
    task.offset = offset;
    // Copied before `tail` is updated below, so that the block gets the bytes before it and not
    // its own.
    task.dictionary = tail;
    task.last = last;
    if (filled >= kDictionarySize) {
      // A full block of 524288 bytes gives its bytes from 491520 on; a block shorter than the
      // dictionary is appended to the older bytes instead.
      tail.assign(task.data, filled - kDictionarySize, kDictionarySize);
    } else {
      tail += task.data;
      if (tail.size() > kDictionarySize) tail.erase(0, tail.size() - kDictionarySize);
    }
    offset += filled;
    ended = last;
    return Next::task;
  };
  auto work = [](Task& task, Compressor& compressor) { return compressor.run(task); };
  auto consume = [&](Output&& output) {
    // Results arrive in input order, so the sum of the compressed sizes so far is where this part
    // begins.
    output.block.compressedOffset = deflated.compressedSize;
    if (!out(output.block, output.bytes)) {
      deflated.result = Deflated::Result::writeFailed;
      return false;
    }
    // Counted only after `out` has accepted the block, so the totals leave out a refused one.
    deflated.crc = static_cast<std::uint32_t>(
        crc32_combine(deflated.crc, output.block.crc, static_cast<z_off_t>(output.block.size)));
    deflated.size += output.block.size;
    deflated.compressedSize += output.block.compressedSize;
    ++deflated.blocks;
    return true;
  };
  runInOrder<Task, Output, Compressor>(workers, blockWindow(workers), produce, work, consume);
  return deflated;
}

}  // namespace zip
