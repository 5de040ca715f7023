#include "zip/block_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zip/blocks_for_test.h"
#include "zip/zip_reader.h"

namespace zip {
namespace {

// A file deflated in blocks, in an archive of its own, and where the
// entry's data is in it.
struct Written {
  std::string source;
  BlockRun run;
  std::string archive;
  ZipEntry entry;
  std::uint64_t dataStart = 0;
};

Written write(std::string source, std::size_t blockSize = kBlockSize) {
  Written written;
  written.source = std::move(source);
  written.run = deflateInMemory(written.source, 4, blockSize);
  written.archive = archiveOf({{"BIG.MSG", written.run}});
  MemoryInput in(written.archive);
  ZipDirectory directory = readDirectory(in);
  EXPECT_EQ(directory.entries.size(), 1u);
  if (directory.entries.size() != 1) return written;
  written.entry = directory.entries[0];
  written.dataStart = dataStart(in, written.entry, directory.centralStart).value_or(0);
  return written;
}

struct Outcome {
  BlockCheck blocks;
  ExtractResult entry;
};

Outcome check(const Written& written, const std::string& archive, const std::string& source,
              std::span<const Block> blocks, int workers = 4) {
  MemoryInput archiveIn(archive), sourceIn(source);
  auto never = [] { return false; };
  return {
      checkBlocks(archiveIn, written.entry, written.dataStart, blocks, sourceIn, workers, never),
      checkEntry(archiveIn, written.entry, written.dataStart, blocks, sourceIn, workers, never)};
}

Outcome check(const Written& written, const std::string& archive, const std::string& source) {
  return check(written, archive, source, written.run.blocks);
}

TEST(BlockCheck, ProvesSoundWhatDeflateBlocksWrote) {
  struct Case {
    const char* name;
    std::string source;
    std::size_t blockSize;
  };
  for (const Case& test : {
           Case{"empty", "", kBlockSize},
           Case{"one block", textOf(kBlockSize), kBlockSize},
           Case{"one byte over a block", textOf(kBlockSize + 1), kBlockSize},
           Case{"many blocks", textOf(7 * kBlockSize + 999), kBlockSize},
           Case{"noise", noiseOf(3 * kBlockSize), kBlockSize},
           // Blocks shorter than a dictionary: each one's comes from several.
           Case{"small blocks", textOf(300000), 10000},
       }) {
    const Written written = write(test.source, test.blockSize);
    for (int workers : {1, 2, 8}) {
      Outcome outcome =
          check(written, written.archive, written.source, written.run.blocks, workers);
      EXPECT_EQ(outcome.blocks, BlockCheck::sound) << test.name << ", " << workers << " workers";
      EXPECT_EQ(outcome.entry, ExtractResult::done) << test.name << ", " << workers << " workers";
    }
  }
}

TEST(BlockCheck, FindsAFlippedByteInAnyBlockAndATruncatedStream) {
  const Written written = write(textOf(6 * kBlockSize + 5000));
  ASSERT_EQ(written.run.blocks.size(), 7u);
  for (const Block& block : written.run.blocks) {
    // In the middle of its part, and its last byte (the sync flush's end).
    for (std::uint64_t at : {block.compressedSize / 2u, block.compressedSize - 1u}) {
      std::string archive = written.archive;
      archive[written.dataStart + block.compressedOffset + at] ^= 0x55;
      Outcome outcome = check(written, archive, written.source);
      EXPECT_EQ(outcome.blocks, BlockCheck::unproven) << block.offset << " + " << at;
      EXPECT_EQ(outcome.entry, ExtractResult::damaged) << block.offset << " + " << at;
    }
  }
  // The archive ends in the middle of the fourth block's part.
  const Block& fourth = written.run.blocks[3];
  const std::string cut =
      written.archive.substr(0, written.dataStart + fourth.compressedOffset + 100);
  Outcome outcome = check(written, cut, written.source);
  EXPECT_EQ(outcome.blocks, BlockCheck::damaged);
  EXPECT_EQ(outcome.entry, ExtractResult::damaged);
}

TEST(BlockCheck, ABlockThatDoesNotEndAtItsBoundaryIsNotProven) {
  const Written written = write(textOf(3 * kBlockSize));
  // The boundary between the first two blocks moved by a byte either way:
  // the records still tile the entry, but each block's part no longer ends
  // where its stream does. The archive itself is sound.
  for (int shift : {-1, 1}) {
    std::vector<Block> blocks = written.run.blocks;
    blocks[0].compressedSize += shift;
    blocks[1].compressedOffset += shift;
    blocks[1].compressedSize -= shift;
    Outcome outcome = check(written, written.archive, written.source, blocks);
    EXPECT_EQ(outcome.blocks, BlockCheck::unproven) << shift;
    EXPECT_EQ(outcome.entry, ExtractResult::done) << shift;
  }
  // Records that do not make the entry: a CRC, a size, a last block.
  std::vector<Block> crc = written.run.blocks, size = crc, last = crc;
  crc[1].crc ^= 1;
  size.pop_back();
  last.back().last = false;
  for (const auto* blocks : {&crc, &size, &last})
    EXPECT_EQ(check(written, written.archive, written.source, *blocks).blocks,
              BlockCheck::unproven);
  EXPECT_EQ(check(written, written.archive, written.source, {}).entry, ExtractResult::done);
}

TEST(BlockCheck, ASourceChangedSinceWritingIsNotTakenForProof) {
  // Text, whose blocks take much from their dictionaries, and noise, whose
  // blocks take next to nothing: a changed byte there changes no block's
  // bytes, and is still seen.
  for (const std::string& original : {textOf(4 * kBlockSize + 777), noiseOf(4 * kBlockSize)}) {
    const Written written = write(original);
    const Block& second = written.run.blocks[1];
    // A byte of the dictionary of the third block, a byte the blocks'
    // check never reads, and a source cut short.
    std::string inDictionary = written.source, elsewhere = written.source;
    inDictionary[second.offset + second.size - 100] ^= 0x20;
    elsewhere[second.offset + 100] ^= 0x20;
    std::string shorter = written.source.substr(0, second.offset + 1000);
    for (const std::string* source : {&inDictionary, &shorter}) {
      Outcome outcome = check(written, written.archive, *source);
      EXPECT_EQ(outcome.blocks, BlockCheck::unproven);
      EXPECT_EQ(outcome.entry, ExtractResult::done);  // the archive is sound
    }
    // The check proves the archive, not the source: it took what was read.
    EXPECT_EQ(check(written, written.archive, elsewhere).blocks, BlockCheck::sound);
  }
}

TEST(BlockCheck, AnUnreadableArchiveOrAStopEndsTheCheckWithEveryWorkerJoined) {
  const Written written = write(textOf(20 * kBlockSize));
  const int threads = threadCount();
  for (int workers : {1, 8}) {
    FailingInput unreadable(written.archive,
                            written.dataStart + written.run.blocks[5].compressedOffset);
    MemoryInput archive(written.archive), source(written.source);
    EXPECT_EQ(checkBlocks(unreadable, written.entry, written.dataStart, written.run.blocks, source,
                          workers, [] { return false; }),
              BlockCheck::unreadable);
    int asked = 0;
    EXPECT_EQ(checkBlocks(archive, written.entry, written.dataStart, written.run.blocks, source,
                          workers, [&] { return ++asked == 6; }),
              BlockCheck::interrupted);
    EXPECT_TRUE(threadsComeBackTo(threads)) << workers;
  }
}

}  // namespace
}  // namespace zip
