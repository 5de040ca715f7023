#pragma once

// What the ZIP format's tests share: sample files, archives written and
// read in memory, archives laid out by hand, and a scratch folder in which
// the reference tools (Info-ZIP zip and unzip, Python's zipfile) run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zip/memory_file_for_test.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace zip {

inline std::string incompressible(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

inline std::string text(std::size_t lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines; ++i)
    bytes += "Message line " + std::to_string(i) + "\r\n";
  return bytes;
}

using Files = std::vector<std::pair<std::string, std::string>>;
using Contents = std::map<std::string, std::string>;

inline Contents asMap(const Files& files) {
  return Contents(files.begin(), files.end());
}

inline std::string writeArchive(const Files& files) {
  std::string archive;
  MemoryOutput out(archive);
  ZipWriter writer(out, [] { return false; });
  for (const auto& [name, bytes] : files) {
    MemoryInput in(bytes);
    EXPECT_EQ(writer.addFile(name, DosStamp{0x6000, 0x5a21}, in), ZipWriter::Result::done);
  }
  EXPECT_EQ(writer.finish(), HostError::none);
  return archive;
}

// Name -> bytes of every entry, or the first failure.
struct ReadBack {
  ZipDirectory::Problem problem = ZipDirectory::Problem::none;
  ExtractResult result = ExtractResult::done;
  std::string failed;  // the entry that did not extract
  Contents files;
  std::vector<ZipEntry> entries;
  bool pastDeclared = false;  // more bytes were given than an entry declares
};

inline ReadBack readArchive(const std::string& bytes) {
  MemoryInput in(bytes);
  ReadBack back;
  ZipDirectory directory = readDirectory(in);
  back.problem = directory.problem;
  back.entries = directory.entries;
  for (const ZipEntry& entry : directory.entries) {
    if (entry.name.ends_with('/')) continue;
    std::optional<std::uint64_t> start = dataStart(in, entry, directory.centralStart);
    if (!start) {
      back.result = ExtractResult::damaged;
      back.failed = entry.name;
      return back;
    }
    std::string content;
    back.result = extractEntry(
        in, entry, *start,
        [&](std::string_view piece) {
          content += piece;
          return true;
        },
        [] { return false; });
    if (content.size() > entry.size) back.pastDeclared = true;
    if (back.result != ExtractResult::done) {
      back.failed = entry.name;
      return back;
    }
    back.files[entry.name] = content;
  }
  return back;
}

// Highly compressible files: inflate's output fills its buffer long after
// the last input went in, so the end of the stream comes in a call with
// no input left. Sizes at and around 64 KiB multiples, and 1 MiB + 1.
inline Files compressibleCorpus() {
  const std::string line = "2026-12-25 03:30:01 Caller logged off.\r\n";
  Files files = {{"EMPTY", ""}};
  for (std::size_t size : {std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                           std::size_t{131071}, std::size_t{131072}, std::size_t{262145},
                           std::size_t{(1 << 20) + 1}, std::size_t{2162763}}) {
    const std::string n = std::to_string(size);
    files.emplace_back("ZEROS." + n, std::string(size, '\0'));
    files.emplace_back("AAAA." + n, std::string(size, 'A'));
    std::string log;
    while (log.size() < size)
      log += line;
    log.resize(size);
    files.emplace_back("LOG." + n, log);
  }
  return files;
}

// An entry laid out by hand, for archives that no writer makes: what its
// local header says may differ from its central record.
struct RawEntry {
  std::string name;
  std::string data;  // as it lies in the archive
  std::uint16_t method = kStored;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;  // unpacked
  std::uint16_t madeBy = 20;
  std::uint16_t time = 0, date = (1 << 5) | 1;
  std::uint32_t externalAttributes = 0;
  std::string localExtra, centralExtra;
  std::string afterData;  // a data descriptor
  std::string comment;
  // What the local header says instead, where set.
  std::optional<std::string> localName;
  std::optional<std::uint16_t> localMethod, localFlags;
  std::optional<std::uint32_t> localCrc, localSize;
  // Where the central record says its local header is, where set (from
  // the archive's start).
  std::optional<std::uint64_t> offset;
};

inline RawEntry storedEntry(std::string name, std::string content) {
  RawEntry entry;
  entry.name = std::move(name);
  entry.crc = crc32Of(0, content);
  entry.size = content.size();
  entry.data = std::move(content);
  return entry;
}

inline RawEntry deflatedEntry(std::string name, const std::string& content) {
  RawEntry entry = storedEntry(std::move(name), content);
  entry.method = kDeflated;
  entry.data = deflateAll(content);
  return entry;
}

// An archive laid out by hand, and where its records are.
struct RawArchive {
  std::string bytes;
  std::vector<std::size_t> locals, centrals;
  std::size_t centralStart = 0, zip64End = 0, end = 0;
};

struct RawOptions {
  bool zip64 = false;  // ZIP64 end records, the classic fields all ones
  std::string comment;
};

inline RawArchive layOut(const std::vector<RawEntry>& entries, const RawOptions& options = {}) {
  RawArchive archive;
  std::string& b = archive.bytes;
  for (const RawEntry& e : entries) {
    archive.locals.push_back(b.size());
    const bool described = (e.flags & kDataDescriptor) != 0;
    const std::string name = e.localName.value_or(e.name);
    put32(b, kLocalHeader);
    put16(b, 20);
    put16(b, e.localFlags.value_or(e.flags));
    put16(b, e.localMethod.value_or(e.method));
    put16(b, e.time);
    put16(b, e.date);
    put32(b, e.localCrc.value_or(described ? 0 : e.crc));
    put32(b, described ? 0 : static_cast<std::uint32_t>(e.data.size()));
    put32(b, e.localSize.value_or(described ? 0 : static_cast<std::uint32_t>(e.size)));
    put16(b, static_cast<std::uint16_t>(name.size()));
    put16(b, static_cast<std::uint16_t>(e.localExtra.size()));
    b += name;
    b += e.localExtra;
    b += e.data;
    b += e.afterData;
  }
  archive.centralStart = b.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& e = entries[i];
    archive.centrals.push_back(b.size());
    put32(b, kCentralHeader);
    put16(b, e.madeBy);
    put16(b, 20);
    put16(b, e.flags);
    put16(b, e.method);
    put16(b, e.time);
    put16(b, e.date);
    put32(b, e.crc);
    put32(b, static_cast<std::uint32_t>(e.data.size()));
    put32(b, static_cast<std::uint32_t>(e.size));
    put16(b, static_cast<std::uint16_t>(e.name.size()));
    put16(b, static_cast<std::uint16_t>(e.centralExtra.size()));
    put16(b, static_cast<std::uint16_t>(e.comment.size()));
    put16(b, 0);
    put16(b, 0);
    put32(b, e.externalAttributes);
    put32(b, static_cast<std::uint32_t>(e.offset.value_or(archive.locals[i])));
    b += e.name;
    b += e.centralExtra;
    b += e.comment;
  }
  const std::uint64_t centralSize = b.size() - archive.centralStart;
  if (options.zip64) {
    archive.zip64End = b.size();
    put32(b, kZip64EndOfCentral);
    put64(b, kZip64EndOfCentralSize - 12);
    put16(b, 45);
    put16(b, 45);
    put32(b, 0);
    put32(b, 0);
    put64(b, entries.size());
    put64(b, entries.size());
    put64(b, centralSize);
    put64(b, archive.centralStart);
    put32(b, kZip64Locator);
    put32(b, 0);
    put64(b, archive.zip64End);
    put32(b, 1);
  }
  archive.end = b.size();
  put32(b, kEndOfCentral);
  put16(b, 0);
  put16(b, 0);
  const std::uint16_t count = options.zip64 ? kMax16 : static_cast<std::uint16_t>(entries.size());
  put16(b, count);
  put16(b, count);
  put32(b, options.zip64 ? kMax32 : static_cast<std::uint32_t>(centralSize));
  put32(b, options.zip64 ? kMax32 : static_cast<std::uint32_t>(archive.centralStart));
  put16(b, static_cast<std::uint16_t>(options.comment.size()));
  b += options.comment;
  return archive;
}

// A scratch folder, removed at the end, and the tools run in it.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/archivers-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  int run(const std::string& command) {
    int status = std::system(("cd '" + dir_.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What a command writes on its standard output.
  std::string output(const std::string& command) {
    run(command + " > .output 2>/dev/null");
    return load(".output");
  }
  void save(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string load(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
};

}  // namespace zip
