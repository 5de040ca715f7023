#pragma once

#include <dirent.h>

#include <random>
#include <string>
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

// A run of deflateBlocks over bytes in memory: its end, the stream and the
// blocks handed on.
struct BlockRun {
  Deflated end;
  std::string stream;
  std::vector<Block> blocks;
};

inline BlockRun deflateInMemory(const std::string& bytes, int workers) {
  MemoryInput in(bytes);
  BlockRun run;
  run.end = deflateBlocks(
      in, workers,
      [&](const Block& block, std::string_view part) {
        run.blocks.push_back(block);
        run.stream += part;
        return true;
      },
      [] { return false; });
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

}  // namespace zip
