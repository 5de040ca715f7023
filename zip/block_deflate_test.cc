/*
 * Checks deflateBlocks from several sides: zlib's own inflate and crc32, a run on a single worker,
 * and the unzip and Python tools. The run on one worker is first held against the input itself and
 * then serves as the reference for runs on more workers. Other tests end a run early through the
 * input, the receiving callback or the stop callback, or measure how far reading gets ahead of
 * handing on. The sample inputs are built once and shared between the tests.
 */
#include "zip/block_deflate.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

#include "zip/blocks_for_test.h"

namespace zip {
namespace {

namespace fs = std::filesystem;

// The whole of a raw deflate stream inflated, or nullopt when it is not
// one stream that ends with its last byte.
std::optional<std::string> inflateRaw(const std::string& stream) {
  z_stream z{};
  // Negative window bits make zlib expect raw deflate data without header or trailer. No checksum
  // is checked here, so callers compare the bytes themselves.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  int status = Z_OK;
  char buffer[1 << 16];
  // Each turn offers the whole buffer again and keeps the part that was filled. A cut-off stream
  // ends the loop too: with no input left and nothing to give, inflate returns Z_BUF_ERROR instead
  // of Z_OK.
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  // Input left over after Z_STREAM_END means bytes follow the final deflate block, as they would
  // if a block before the last one were marked final.
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

std::uint32_t crcOf(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

struct Input {
  const char* name;
  std::string bytes;
};

// The names matter as well as the bytes: the archive test picks three inputs by name and uses
// those names as file names.
const std::vector<Input>& inputs() {
  static const std::vector<Input> all = {
      {"empty", ""},
      {"one byte", "x"},
      {"one block", textOf(kBlockSize)},
      {"one byte over a block", textOf(kBlockSize + 1)},
      {"many blocks", textOf(9 * kBlockSize + 12345)},
      {"3 MiB of zeros", std::string(3 << 20, '\0')},
      {"3 MiB of repeated lines",
       [] {
         std::string lines;
         // Adds whole lines until the size is reached. A line has 36 bytes, so the text ends at
         // 3145752 bytes, 24 past 3 MiB, with no line cut.
         while (lines.size() < (3u << 20))
           lines += "The same line of the board, again.\r\n";
         return lines;
       }()},
      {"3 MiB of noise", noiseOf(3 << 20)},
  };
  return all;
}

TEST(BlockDeflate, AnyNumberOfWorkersGivesTheSameStreamWhichInflatesToTheInput) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.name);
    const BlockRun one = deflateInMemory(input.bytes, 1);
    ASSERT_EQ(one.end.result, Deflated::Result::done);
    EXPECT_EQ(one.end.size, input.bytes.size());
    EXPECT_EQ(one.end.compressedSize, one.stream.size());
    EXPECT_EQ(one.end.crc, crcOf(input.bytes));
    EXPECT_EQ(one.end.blocks, one.blocks.size());
    // The size divided by kBlockSize, rounded up: kBlockSize + 1 bytes give 2 blocks. Empty input
    // still needs one, because a deflate stream has to hold a final block.
    EXPECT_EQ(one.blocks.size(),
              std::max<std::size_t>(1, (input.bytes.size() + kBlockSize - 1) / kBlockSize));
    // A nullopt from inflateRaw equals no string, not even the empty one, so a broken stream fails
    // for the empty input too.
    EXPECT_EQ(inflateRaw(one.stream), input.bytes);
    // The records tile the input and the stream; each block's CRC is its
    // bytes', and only the last one ends the stream.
    std::uint64_t offset = 0, compressedOffset = 0;
    for (const Block& block : one.blocks) {
      EXPECT_EQ(block.offset, offset);
      EXPECT_EQ(block.compressedOffset, compressedOffset);
      EXPECT_EQ(block.crc, crcOf(input.bytes.substr(block.offset, block.size)));
      // Compares addresses, which works only while the loop takes the records by reference.
      EXPECT_EQ(block.last, &block == &one.blocks.back());
      offset += block.size;
      compressedOffset += block.compressedSize;
    }
    EXPECT_EQ(offset, input.bytes.size());
    EXPECT_EQ(compressedOffset, one.stream.size());
    for (int workers : {2, 8}) {
      const BlockRun many = deflateInMemory(input.bytes, workers);
      EXPECT_EQ(many.end.result, Deflated::Result::done) << workers;
      // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
      EXPECT_TRUE(many.stream == one.stream) << workers << " workers";
      EXPECT_EQ(many.blocks, one.blocks) << workers << " workers";
      EXPECT_EQ(many.end.crc, one.end.crc) << workers << " workers";
    }
  }
}

TEST(BlockDeflate, TextComesOutAsSmallAsFromOneStream) {
  const std::string text = textOf(8 << 20);
  const double ratio =
      static_cast<double>(deflateInMemory(text, 4).stream.size()) / deflateAll(text).size();
  RecordProperty("ratio_to_deflateAll", std::to_string(ratio));
  // Cutting the text into blocks may cost less than 0.1% over one stream.
  EXPECT_LT(ratio, 1.001);
}

TEST(BlockDeflate, ReadWriteAndStopEndTheRunWithEveryWorkerJoined) {
  const std::string text = textOf(20 * kBlockSize);
  constexpr std::uint64_t kAt = 5;  // the block at which it fails
  enum class Fault { read, write, stop };
  struct Case {
    Fault fault;
    Deflated::Result expected;
  };
  for (const Case& test : {Case{Fault::read, Deflated::Result::readFailed},
                           Case{Fault::write, Deflated::Result::writeFailed},
                           Case{Fault::stop, Deflated::Result::interrupted}}) {
    for (int workers : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message()
                   << static_cast<int>(test.fault) << ", " << workers << " workers");
      const int threads = threadCount();
      // The failing offset lies 1000 bytes into block 5, not at its start. UINT64_MAX puts it out
      // of reach in the cases that test another fault.
      FailingInput in(text, test.fault == Fault::read ? kAt * kBlockSize + 1000 : UINT64_MAX);
      std::uint64_t handedOn = 0, asked = 0;
      Deflated end = deflateBlocks(
          in, workers,
          [&](const Block&, std::string_view) {
            // Refuses the sixth block, when handedOn is 5, after accepting blocks 0 to 4. The
            // counter moves only in the write case, as && stops before it otherwise.
            return !(test.fault == Fault::write && handedOn++ == kAt);
          },
          [&] { return test.fault == Fault::stop && asked++ == kAt; });
      EXPECT_EQ(end.result, test.expected);
      EXPECT_TRUE(threadsComeBackTo(threads));
      // What was handed on before the fault is counted, and no more.
      if (test.fault == Fault::write) {
        // A refusal by the callback fixes the count exactly. For a failed read or a stop the test
        // sets only an upper bound.
        EXPECT_EQ(end.blocks, kAt);
      } else {
        EXPECT_LE(end.blocks, kAt);
      }
      // The text is exactly 20 blocks long and the fault comes well before its end, so the blocks
      // counted are full ones, and size and CRC must describe just that prefix.
      EXPECT_EQ(end.size, end.blocks * kBlockSize);
      EXPECT_EQ(end.crc, crcOf(text.substr(0, end.size)));
    }
  }
}

TEST(BlockDeflate, HoldsAWindowOfBlocksWhateverTheInputSize) {
  for (int workers : {1, 3, 8}) {
    // Six windows of input, so that the window can fill up and has to move on.
    FailingInput in(textOf(6 * blockWindow(workers) * kBlockSize), UINT64_MAX);
    std::uint64_t mostHeld = 0;
    deflateBlocks(
        in, workers,
        [&](const Block& block, std::string_view) {
          // Blocks from the one handed on to the furthest one read, both included: with block 4
          // handed on and block 7 read, 7 + 1 - 4 = 4 are held. FailingInput leaves reads of one
          // byte out of furthestBlock.
          mostHeld = std::max(mostHeld, in.furthestBlock + 1 - block.offset / kBlockSize);
          return true;
        },
        [] { return false; });
    // Equality also demands that the window is used in full, not just that it is never exceeded.
    EXPECT_EQ(mostHeld, blockWindow(workers)) << workers << " workers";
  }
}

// A scratch folder, removed at the end, and the tools run in it.
class BlockScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, not a pointer to a literal, because mkdtemp writes the name it chose over the X's.
    char pattern[] = "/tmp/blocks-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Gives the command's exit code, or -1 when the shell did not exit normally, so that a killed
  // run cannot pass for 0.
  int run(const std::string& command) {
    int status = std::system(("cd '" + dir_.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void save(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // tool opens it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  fs::path dir_;
};

TEST_F(BlockScratch, EntriesOfOneBlockOneByteOverAndManyPassInfoZipAndPython) {
  std::vector<std::pair<std::string, BlockRun>> entries;
  for (const Input& input : inputs()) {
    const std::string name = input.name;
    if (name != "one block" && name != "one byte over a block" && name != "many blocks") continue;
    entries.emplace_back(name, deflateInMemory(input.bytes, 4));
  }
  // Catches a renamed input, which the filter above would otherwise drop silently.
  ASSERT_EQ(entries.size(), 3u);
  const std::string archive = archiveOf(entries);
  ASSERT_FALSE(archive.empty());
  save("BLOCKS.ZIP", archive);
  EXPECT_EQ(run("unzip -tq BLOCKS.ZIP >/dev/null"), 0);
  // testzip gives None when each CRC matches; sys.exit then gets False, which is exit code 0.
  EXPECT_EQ(run("python3 -c 'import zipfile,sys; z=zipfile.ZipFile(\"BLOCKS.ZIP\");"
                " sys.exit(z.testzip() is not None or len(z.namelist()) != 3)'"),
            0);
  // And their bytes are the input's, as unzip writes them.
  ASSERT_EQ(run("mkdir x && cd x && unzip -q ../BLOCKS.ZIP"), 0);
  for (const Input& input : inputs()) {
    // Inputs that were not put into the archive have no file here.
    if (!fs::exists(dir_ / "x" / input.name)) continue;
    std::ifstream in(dir_ / "x" / input.name, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == input.bytes) << input.name;
  }
}

}  // namespace
}  // namespace zip
