#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "zip/file_io.h"

namespace zip {

// A large file is deflated in blocks of this many bytes, each on a worker
// of its own, with the 32 KiB of input before it as its dictionary. The
// blocks' outputs, each ended by a sync flush (the last one by the end of
// the stream), joined in order make one raw deflate stream, whose bytes
// depend on the input only, never on the number of workers.
inline constexpr std::size_t kBlockSize = 512 << 10;
inline constexpr std::size_t kDictionarySize = 32 << 10;
// Blocks read and not yet handed on, for each worker.
inline constexpr std::size_t kBlocksPerWorker = 2;
// No block is larger than this, whatever `blockSize` says.
inline constexpr std::size_t kLargestBlock = std::size_t{1} << 30;

// Where one block lies in the input and in the deflated stream.
struct Block {
  std::uint64_t offset = 0;            // of its first byte in the input
  std::uint64_t compressedOffset = 0;  // of its first byte in the stream
  std::uint32_t size = 0;              // input bytes
  std::uint32_t compressedSize = 0;    // bytes of the stream
  std::uint32_t crc = 0;               // CRC-32 of its input bytes
  bool last = false;                   // the block that ends the stream

  bool operator==(const Block&) const = default;
};

struct Deflated {
  enum class Result { done, readFailed, writeFailed, interrupted };
  Result result = Result::done;
  std::uint64_t size = 0;            // input bytes deflated and handed on
  std::uint64_t compressedSize = 0;  // bytes handed on
  std::uint32_t crc = 0;             // CRC-32 of the input bytes handed on
  std::uint64_t blocks = 0;          // blocks handed on
};

// Deflates what `in` holds, read from its first byte to its end (readAt
// giving 0; a file that grows while it is read is read to where it then
// ends), at the highest level, raw (no zlib header), in blocks of
// `blockSize` bytes on `workers` threads (below 2: on the calling thread).
// `out` gets each block's record and its part of the stream, in order, on
// the calling thread, as soon as it is ready; false from it ends the run
// (writeFailed). `stop` is asked before each block is read (interrupted).
// A read failure ends the run too (readFailed). Input is read on the
// calling thread only, and at most blockWindow(workers) blocks are read
// and not yet handed on at any time, whatever the size of the input. Every
// worker has ended when this returns; what a worker throws (bad_alloc) is
// thrown here then. `blockSize` is a parameter for the benchmarks:
// archives are written with kBlockSize, so that two runs give the same
// bytes.
Deflated deflateBlocks(InputFile& in, int workers,
                       const std::function<bool(const Block&, std::string_view)>& out,
                       const std::function<bool()>& stop, std::size_t blockSize = kBlockSize);

// How many blocks `deflateBlocks` holds at most for `workers` workers.
std::size_t blockWindow(int workers);

}  // namespace zip
