#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "zip/block_deflate.h"
#include "zip/file_io.h"
#include "zip/zip_format.h"
#include "zip/zip_reader.h"

namespace zip {

// How a check of an entry block by block ended.
enum class BlockCheck {
  sound,        // every block unpacks to its bytes: the entry does too
  unproven,     // see checkBlocks
  damaged,      // the archive ends inside the entry's data
  unreadable,   // the archive could not be read
  interrupted,  // `stop` said so
};

// Reads back an entry that deflateBlocks wrote, whose data begins at
// `dataStart` in `archive`, on `workers` threads (below 2: on the calling
// thread): each block is inflated on its own, with the 32 KiB of `source`
// (the file it was deflated from) before it as its dictionary, and must
// give exactly its size and CRC and end exactly where its part of the
// stream ends (a block boundary, the last one at the end of the stream).
// Each block's last 32 KiB must be the source's own, since the blocks after
// it were checked with those as their dictionary. Reads happen on the
// calling thread only, at most blockWindow(workers) blocks at a time;
// `stop` is asked before each block is read.
// unproven: a block did not check out, the records do not tile the entry
// (offsets, sizes, the last one last) or their CRCs do not make its CRC,
// or the source could not be read: the entry is damaged, or the source
// changed since it was deflated, which only extractEntry tells apart.
BlockCheck checkBlocks(InputFile& archive, const ZipEntry& entry, std::uint64_t dataStart,
                       std::span<const Block> blocks, InputFile& source, int workers,
                       const std::function<bool()>& stop);

// Checks an entry as extractEntry does, with its output dropped (done when
// its data unpacks to its size and CRC), through checkBlocks where that can
// prove it sound, else through extractEntry on the calling thread. An
// entry that was not written in blocks (stored, or deflated in one piece)
// has no records: `blocks` is empty.
ExtractResult checkEntry(InputFile& archive, const ZipEntry& entry, std::uint64_t dataStart,
                         std::span<const Block> blocks, InputFile& source, int workers,
                         const std::function<bool()>& stop);

}  // namespace zip
