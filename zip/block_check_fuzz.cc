// Fuzzes the block check against the serial one. A source of any bytes is
// deflated in blocks of any size (64 bytes to 16 KiB), then bytes of the
// stream, as the archive holds it, and of the source are changed as the
// input says, and the entry is checked both ways. Checked: the unchanged
// stream unpacks to the source and the blocks' check proves it sound; a
// changed one that the blocks' check proves sound unpacks in one piece to
// the source deflated; checkEntry says what extractEntry says.
//
// Input: the block size (one byte, in steps of 64), the source's length
// (two bytes, little-endian, at most what follows), the source, then
// changes of four bytes each: where (two bytes), the bits to flip (one),
// and whether in the stream (even) or in the source (odd).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zip/block_check.h"
#include "zip/block_deflate.h"
#include "zip/memory_file_for_test.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace {

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

// Each input deflates at the highest level on workers of its own, whose
// streams' memory AddressSanitizer holds back long after it is freed: a
// smaller quarantine keeps the fuzzer well within its memory limit.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zip;
  if (size < 3) return 0;
  const std::size_t blockSize = 64 * (1 + std::size_t{data[0]});
  const std::size_t length = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
  const std::string source(reinterpret_cast<const char*>(data) + 3, length);
  const std::string_view changes(reinterpret_cast<const char*>(data) + 3 + length,
                                 size - 3 - length);

  MemoryInput sourceIn(source);
  std::string stream;
  std::vector<Block> blocks;
  Deflated deflated = deflateBlocks(
      sourceIn, 2,
      [&](const Block& block, std::string_view part) {
        blocks.push_back(block);
        stream += part;
        return true;
      },
      [] { return false; }, blockSize);
  check(deflated.result == Deflated::Result::done && deflated.size == source.size(),
        "deflateBlocks did not deflate the source");

  ZipEntry entry;
  entry.name = "F";
  entry.method = kDeflated;
  entry.crc = deflated.crc;
  entry.size = deflated.size;
  entry.compressedSize = deflated.compressedSize;
  std::string archive;
  {
    MemoryOutput out(archive);
    ZipWriter writer(out, [] { return false; });
    MemoryInput streamIn(stream);
    check(writer.copyEntry(entry, streamIn, 0) == ZipWriter::Result::done &&
              writer.finish() == HostError::none,
          "the archive could not be written");
  }
  MemoryInput archiveIn(archive);
  const ZipDirectory directory = readDirectory(archiveIn);
  check(directory.entries.size() == 1, "the archive has not one entry");
  entry = directory.entries[0];
  const std::uint64_t start = dataStart(archiveIn, entry, directory.centralStart).value_or(0);
  check(start != 0, "the entry has no local header");

  auto never = [] { return false; };
  auto serial = [&](InputFile& in, std::string& got) {
    got.clear();
    return extractEntry(
        in, entry, start,
        [&](std::string_view piece) {
          got += piece;
          return true;
        },
        never);
  };
  std::string got;
  check(serial(archiveIn, got) == ExtractResult::done && got == source,
        "the stream does not unpack to the source");
  check(checkBlocks(archiveIn, entry, start, blocks, sourceIn, 2, never) == BlockCheck::sound,
        "the stream as written is not proven sound");
  if (changes.size() < 4) return 0;

  std::string changedArchive = archive, changedSource = source;
  for (std::size_t at = 0; at + 4 <= changes.size(); at += 4) {
    const std::size_t where =
        static_cast<std::uint8_t>(changes[at]) | static_cast<std::uint8_t>(changes[at + 1]) << 8;
    const char bits = changes[at + 2];
    if (changes[at + 3] & 1) {
      if (!changedSource.empty()) changedSource[where % changedSource.size()] ^= bits;
    } else {
      changedArchive[start + where % stream.size()] ^= bits;
    }
  }
  MemoryInput archiveChanged(changedArchive), sourceChanged(changedSource);
  const ExtractResult inOnePiece = serial(archiveChanged, got);
  const BlockCheck byBlocks =
      checkBlocks(archiveChanged, entry, start, blocks, sourceChanged, 2, never);
  if (byBlocks == BlockCheck::sound) {
    check(inOnePiece == ExtractResult::done && got == source,
          "the blocks' check proved sound what does not unpack to the source");
  }
  check(checkEntry(archiveChanged, entry, start, blocks, sourceChanged, 2, never) == inOnePiece,
        "checkEntry and extractEntry disagree");
  return 0;
}
