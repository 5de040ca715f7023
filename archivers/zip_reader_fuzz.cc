// Fuzzes the ZIP reader and PKUNZIP in memory, two ways.
// - The input as an archive of any bytes. Checked: no crash; a directory
//   read whole has records that lie in the archive's data, one after
//   another, and an entry extracted whole has its size; PKUNZIP puts only
//   plain last names into the target, and nothing beside it.
// - The input as a few files (names, contents, times, read-only or not),
//   which the writer archives: the reader must list them all, in order,
//   and unpack each to exactly its bytes, with its times and attribute.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "archivers/memory_host_for_test.h"
#include "archivers/pkunzip_run.h"
#include "zip/dos_time.h"
#include "zip/entry_name.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace {

using zip::ExtractResult;
using zip::ZipDirectory;
using zip::ZipEntry;

void check(bool condition, const char* what, std::string_view detail) {
  if (condition) return;
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Larger entries are not unpacked: their declared size is not worth the
// time.
constexpr std::uint64_t kLargest = 1 << 22;

ExtractResult unpack(zip::InputFile& in, const ZipEntry& entry, std::uint64_t start,
                     std::string& into) {
  return zip::extractEntry(
      in, entry, start,
      [&](std::string_view piece) {
        into += piece;
        return true;
      },
      [] { return false; });
}

// The input as an archive.
void readAnyBytes(const std::string& bytes) {
  using namespace archivers;
  using zip::EntryTarget;
  using zip::targetOf;
  MemoryInput in(bytes);
  ZipDirectory directory = zip::readDirectory(in);
  if (directory.problem != ZipDirectory::Problem::none) {
    check(directory.entries.empty(), "entries of a damaged directory", "");
  }
  bool small = true;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> records;
  for (const ZipEntry& entry : directory.entries) {
    EntryTarget target = targetOf(entry.utf8Name());
    if (target.kind == EntryTarget::Kind::file) {
      check(target.name.find_first_of("/\\:") == std::string::npos && target.name != ".." &&
                !target.name.empty() && target.name.size() <= 255,
            "unsafe name kept", target.name);
    }
    check(entry.madeOnUnix() || zip::isUtf8(entry.utf8Name()), "a name that is not UTF-8",
          entry.name);
    if (std::optional<std::uint32_t> mode = entry.unixMode()) {
      check((*mode & ~0777u) == 0, "a mode with more than permissions", entry.name);
    }
    check(entry.localOffset >= directory.prefix && entry.dataOffset > entry.localOffset &&
              entry.dataOffset <= directory.centralStart &&
              directory.centralStart - entry.dataOffset >= entry.compressedSize,
          "a record outside the data", entry.name);
    records.emplace_back(entry.localOffset, entry.dataOffset + entry.compressedSize);
    if (entry.size > kLargest) {
      small = false;
      continue;
    }
    std::optional<std::uint64_t> start = zip::dataStart(in, entry, directory.centralStart);
    check(start == entry.dataOffset, "the data start moved", entry.name);
    if (!start || !zip::isSupported(entry)) continue;
    std::string got;
    ExtractResult result = unpack(in, entry, *start, got);
    check(got.size() <= entry.size, "more than the declared size", entry.name);
    if (result == ExtractResult::done) {
      check(got.size() == entry.size && zip::crc32Of(0, got) == entry.crc, "size or CRC",
            entry.name);
    }
  }
  std::sort(records.begin(), records.end());
  for (std::size_t i = 1; i < records.size(); ++i) {
    check(records[i].first >= records[i - 1].second, "records that overlap", "");
  }
  if (!small) return;

  MemoryFiles files;
  files.folders["C:\\"].files["A.ZIP"] = MemoryFiles::File{bytes, {}};
  files.folders["C:\\T"];
  files.folders["C:\\T"].files["OLD.TXT"] = MemoryFiles::File{"old", {}};
  ScriptedConsole console;
  console.answers = {"y", "n", "A"};
  int status = runPkunzip(files, console, {{"C:\\A.ZIP", false}, {"C:\\T", false}});
  check(files.folders.size() == 3, "a folder made", "");
  check(files.folders["C:\\"].files.size() == 1, "a file beside the target", "");
  for (const auto& [name, file] : files.folders["C:\\T"].files) {
    check(targetOf(name).kind == EntryTarget::Kind::file && targetOf(name).name == name,
          "a name that is no plain file name", name);
    check(!name.ends_with(".$$$"), "a temporary file left", name);
  }
  if (status != 0) {
    check(files.folders["C:\\T"].files.size() == 1, "a failed extraction left files", "");
  }
}

// Takes bytes off the front of the input.
struct Taker {
  std::string_view rest;
  unsigned byte() {
    if (rest.empty()) return 0;
    const auto b = static_cast<unsigned char>(rest[0]);
    rest.remove_prefix(1);
    return b;
  }
  std::string_view bytes(std::size_t count) {
    std::string_view taken = rest.substr(0, count);
    rest.remove_prefix(taken.size());
    return taken;
  }
};

struct Input {
  std::string name, bytes;
  zip::FileDetails stamp;
};

// The input as files: for each, a name's length and bytes, a content's
// length and bytes and how many times they repeat (so that files may be
// long and highly compressible), a time and whether it is read-only.
void writeAndReadBack(std::string_view data) {
  Taker take{data};
  const unsigned count = 1 + take.byte() % 4;
  const bool zip64Headers = take.byte() & 1;
  std::vector<Input> inputs;
  std::size_t total = 0;
  for (unsigned i = 0; i < count && !take.rest.empty(); ++i) {
    Input input;
    input.name = std::string(take.bytes(1 + take.byte() % 40));
    const unsigned length = take.byte() | (take.byte() << 8);
    const std::string_view piece = take.bytes(length % 2048);
    const unsigned kind = take.byte();
    std::size_t repeat = 1 + (kind & 0x3f) * (kind & 0x40 ? 1000 : 10);
    if (piece.empty()) repeat = 0;
    while (repeat > 0 && total + piece.size() * repeat > (3u << 19))
      --repeat;
    for (std::size_t r = 0; r < repeat; ++r)
      input.bytes += piece;
    total += input.bytes.size();
    std::uint32_t utc = 0;
    for (int b = 0; b < 4; ++b)
      utc = (utc << 8) | take.byte();
    const std::int32_t offset = static_cast<std::int32_t>(take.byte() % 57) * 900 - 14 * 3600;
    input.stamp.dos = zip::dosStampOf(utc, offset);
    if (kind & 0x80) input.stamp.utc = utc;
    input.stamp.readOnly = utc & 1;
    if (kind & 0x40) input.stamp.owner = zip::FileOwner{utc ^ 0x5a5a5a5a, utc >> 3};
    inputs.push_back(std::move(input));
  }

  std::string archive;
  zip::MemoryOutput out(archive);
  zip::ZipWriter writer(
      out, [] { return false; }, zip64Headers ? 1 << 16 : zip::ZipWriter::kLocalZip64From);
  for (const Input& input : inputs) {
    zip::MemoryInput in(input.bytes);
    check(writer.addFile(input.name, input.stamp, in) == zip::ZipWriter::Result::done,
          "not written", input.name);
  }
  check(writer.finish() == zip::HostError::none, "not finished", "");

  zip::MemoryInput in(archive);
  ZipDirectory directory = zip::readDirectory(in);
  check(directory.problem == ZipDirectory::Problem::none, "what was written is damaged", "");
  check(directory.entries.size() == inputs.size(), "entries lost or made", "");
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const ZipEntry& entry = directory.entries[i];
    const Input& input = inputs[i];
    check(entry.name == input.name, "another name", entry.name);
    check(entry.utf8Name() == input.name, "another name for the host", entry.name);
    check(zip::isSupported(entry), "an entry that cannot be extracted", entry.name);
    check(entry.time == input.stamp.dos.time && entry.date == input.stamp.dos.date,
          "another DOS time", entry.name);
    check(entry.utcTime == input.stamp.utc, "another UTC time", entry.name);
    check(entry.isReadOnly() == input.stamp.readOnly, "another read-only attribute", entry.name);
    check(entry.owner == input.stamp.owner, "another owner", entry.name);
    std::optional<std::uint64_t> start = zip::dataStart(in, entry, directory.centralStart);
    check(start.has_value(), "no data", entry.name);
    std::string got;
    check(unpack(in, entry, *start, got) == ExtractResult::done, "not extracted", entry.name);
    check(got == input.bytes, "other bytes", entry.name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  readAnyBytes(bytes);
  writeAndReadBack(bytes);
  return 0;
}
