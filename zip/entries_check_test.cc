/*
 * Runs checkEntries over one sample archive that sends entries down each of its paths: small ones
 * to the workers, a large one unpacked in one piece, and one checked by its block records. The
 * archive is built once and never changed; tests that need damage flip a byte in a copy, and
 * failing reads come from a wrapper around the bytes. checkBoard supplies the callbacks, so a test
 * varies only the archive, the workers, the source and the stop.
 */
#include "zip/entries_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "zip/blocks_for_test.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace zip {
namespace {

// A board's archive: many small files (text, deflated, and noise, stored),
// an empty one, a large one deflated in one piece and one deflated in
// blocks; and the block records and source of that one.
struct Board {
  std::string archive;
  ZipDirectory directory;
  std::string blocksSource;
  BlockRun blocks;
};

// Built on the first call and kept until the program ends, so references and spans into it stay
// valid.
const Board& board() {
  static const Board made = [] {
    Board board;
    MemoryOutput out(board.archive);
    ZipWriter writer(out, [] { return false; });
    auto add = [&](const std::string& name, const std::string& bytes) {
      MemoryInput in(bytes);
      EXPECT_EQ(writer.addFile(name, DosStamp{}, in), ZipWriter::Result::done);
    };
    // Every tenth file is noise, from MSG3 on, with its number as the seed so that no two share
    // their bytes.
    for (int i = 0; i < 200; ++i)
      add("MSG" + std::to_string(i), i % 10 == 3 ? noiseOf(3000 + i, i) : textOf(500 + 97 * i));
    add("EMPTY", "");
    // 1.5 MiB of noise hardly shrinks, so its compressed size stays above kCheckedWhole and it is
    // left for the second pass.
    add("NOISE.BIN", noiseOf(3 << 19));  // deflated as it is read, in one piece
    board.blocksSource = textOf(5 * kBlockSize + 3);
    board.blocks = deflateInMemory(board.blocksSource, 4);
    MemoryInput stream(board.blocks.stream);
    // Copies the stream as it is, because the block records describe exactly these compressed
    // bytes.
    EXPECT_EQ(writer.copyEntry(entryOf("BIG.MSG", board.blocks), stream, 0),
              ZipWriter::Result::done);
    EXPECT_EQ(writer.finish(), HostError::none);
    MemoryInput in(board.archive);
    board.directory = readDirectory(in);
    return board;
  }();
  return made;
}

std::size_t indexOf(const std::string& name) {
  const std::vector<ZipEntry>& entries = board().directory.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name == name) return i;
  }
  // Marks the test as failed but lets it go on, so the 0 below is only a filler.
  ADD_FAILURE() << name;
  return 0;
}

EntriesCheck checkBoard(
    InputFile& archive, int workers, bool sourceOpens = true,
    const std::function<bool()>& stop = [] { return false; }) {
  const std::size_t big = indexOf("BIG.MSG");
  return checkEntries(
      archive, board().directory, workers,
      [&](std::size_t entry) {
        return entry == big ? std::span<const Block>(board().blocks.blocks)
                            : std::span<const Block>();
      },
      [&](std::size_t) -> std::unique_ptr<InputFile> {
        // Without a source the blocks cannot be checked on their own, and the entry is unpacked in
        // one piece.
        if (!sourceOpens) return nullptr;
        return std::make_unique<MemoryInput>(board().blocksSource);
      },
      stop);
}

TEST(EntriesCheck, FindsEveryEntryOfASoundArchiveSoundOnAnyNumberOfWorkers) {
  // 200 messages, EMPTY, NOISE.BIN and BIG.MSG.
  ASSERT_EQ(board().directory.entries.size(), 203u);
  for (int workers : {1, 2, 8}) {
    for (bool sourceOpens : {true, false}) {
      MemoryInput archive(board().archive);
      EntriesCheck check = checkBoard(archive, workers, sourceOpens);
      EXPECT_EQ(check.result, ExtractResult::done) << workers << " workers, entry " << check.entry;
    }
  }
}

TEST(EntriesCheck, NamesTheEntryWithAFlippedByte) {
  MemoryInput in(board().archive);
  // The first and last message, one of text and one of noise (63 % 10 is 3), and the two large
  // entries of the second pass.
  for (const char* name : {"MSG0", "MSG57", "MSG63", "MSG199", "NOISE.BIN", "BIG.MSG"}) {
    const std::size_t index = indexOf(name);
    const ZipEntry& entry = board().directory.entries[index];
    std::optional<std::uint64_t> start = dataStart(in, entry, board().directory.centralStart);
    ASSERT_TRUE(start) << name;
    std::string damaged = board().archive;
    // Hits the middle of the compressed data, so the headers stay intact. XOR with a value other
    // than 0 is sure to change the byte.
    damaged[*start + entry.compressedSize / 2] ^= 0x55;
    for (int workers : {1, 8}) {
      MemoryInput archive(damaged);
      EntriesCheck check = checkBoard(archive, workers);
      EXPECT_EQ(check.result, ExtractResult::damaged) << name << ", " << workers << " workers";
      EXPECT_EQ(check.entry, index) << name << ", " << workers << " workers";
    }
  }
}

TEST(EntriesCheck, AnUnreadableArchiveOrAStopEndsItWithEveryWorkerJoined) {
  const int threads = threadCount();
  MemoryInput in(board().archive);
  const ZipEntry& middle = board().directory.entries[indexOf("MSG100")];
  const std::uint64_t from = *dataStart(in, middle, board().directory.centralStart);
  for (int workers : {1, 8}) {
    // Reads fail from the first data byte of MSG100 on. Its local header and the entries before it
    // can still be read, so this is the entry to be named.
    FailingInput unreadable(board().archive, from);
    EntriesCheck check = checkBoard(unreadable, workers);
    EXPECT_EQ(check.result, ExtractResult::unreadable) << workers;
    EXPECT_EQ(check.entry, indexOf("MSG100")) << workers;
    int asked = 0;
    MemoryInput archive(board().archive);
    // Small entries ask once each before they are read, so the 50th question comes at index 49, in
    // the middle of the first pass. It is answered with true only that once, so a check that
    // ignored it would run to the end.
    EXPECT_EQ(checkBoard(archive, workers, true, [&] { return ++asked == 50; }).result,
              ExtractResult::interrupted)
        << workers;
    EXPECT_TRUE(threadsComeBackTo(threads)) << workers;
  }
}

}  // namespace
}  // namespace zip
