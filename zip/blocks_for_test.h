#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zip/block_deflate.h"
#include "zip/memory_file_for_test.h"
#include "zip/zip_format.h"
#include "zip/zip_writer.h"

namespace zip {

// What the block tests deflate: numbered lines of text, and noise.
inline std::string textOf(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < size; ++i)
    bytes += "Message " + std::to_string(i * 7919 % 100003) + " from the sysop, line " +
             std::to_string(i) + "\r\n";
  bytes.resize(size);
  return bytes;
}

inline std::string noiseOf(std::size_t size, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

// An input in memory whose reads fail from an offset on, and which keeps
// the furthest block it was asked for.
class FailingInput final : public InputFile {
 public:
  FailingInput(std::string bytes, std::uint64_t failFrom)
      : bytes_(std::move(bytes)), failFrom_(failFrom) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::optional<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t count) override {
    if (offset >= failFrom_) return std::nullopt;
    if (count > 1) furthestBlock = std::max(furthestBlock, offset / kBlockSize);
    if (offset >= bytes_.size()) return 0;
    // Short reads, as a pipe or a network file gives them.
    std::size_t n = std::min<std::uint64_t>({count, bytes_.size() - offset, 100000});
    std::copy_n(bytes_.data() + offset, n, into);
    return n;
  }
  std::uint64_t furthestBlock = 0;

 private:
  std::string bytes_;
  std::uint64_t failFrom_;
};

// A run of deflateBlocks over bytes in memory: its end, the stream and the
// blocks handed on.
struct BlockRun {
  Deflated end;
  std::string stream;
  std::vector<Block> blocks;
};

inline BlockRun deflateInMemory(const std::string& bytes, int workers,
                                std::size_t blockSize = kBlockSize) {
  MemoryInput in(bytes);
  BlockRun run;
  run.end = deflateBlocks(
      in, workers,
      [&](const Block& block, std::string_view part) {
        run.blocks.push_back(block);
        run.stream += part;
        return true;
      },
      [] { return false; }, blockSize);
  return run;
}

// The entry of a deflated stream, as an archive keeps it.
inline ZipEntry entryOf(const std::string& name, const BlockRun& run) {
  ZipEntry entry;
  entry.name = name;
  entry.method = kDeflated;
  entry.flags = kMaximumCompression;
  entry.crc = run.end.crc;
  entry.size = run.end.size;
  entry.compressedSize = run.end.compressedSize;
  return entry;
}

// An archive of the streams, each under its name, as ZipWriter writes an
// entry whose data it is given.
inline std::string archiveOf(const std::vector<std::pair<std::string, BlockRun>>& entries) {
  std::string archive;
  MemoryOutput out(archive);
  ZipWriter writer(out, [] { return false; });
  for (const auto& [name, run] : entries) {
    MemoryInput data(run.stream);
    if (writer.copyEntry(entryOf(name, run), data, 0) != ZipWriter::Result::done) return "";
  }
  if (writer.finish() != HostError::none) return "";
  return archive;
}

// The threads of this process.
inline int threadCount() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(tasks))
      count += entry->d_name[0] != '.';
    ::closedir(tasks);
  }
  return count;
}

// Whether the threads of this process come back to `count`: a joined
// thread has ended, but the host may list it a moment longer.
inline bool threadsComeBackTo(int count) {
  for (int tries = 0; tries < 1000000; ++tries) {
    if (threadCount() == count) return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace zip
