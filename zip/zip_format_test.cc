#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "zip/memory_file_for_test.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace zip {
namespace {

namespace fs = std::filesystem;

std::string incompressible(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

std::string text(std::size_t lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines; ++i)
    bytes += "Message line " + std::to_string(i) + "\r\n";
  return bytes;
}

using Files = std::vector<std::pair<std::string, std::string>>;

std::string writeArchive(const Files& files) {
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

// name -> bytes of every entry, or the first failure.
struct ReadBack {
  ZipDirectory::Problem problem = ZipDirectory::Problem::none;
  ExtractResult result = ExtractResult::done;
  std::string failed;  // the entry that did not extract
  std::map<std::string, std::string> files;
};

ReadBack readArchive(const std::string& bytes) {
  MemoryInput in(bytes);
  ReadBack back;
  ZipDirectory directory = readDirectory(in);
  back.problem = directory.problem;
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
    if (back.result != ExtractResult::done) {
      back.failed = entry.name;
      return back;
    }
    back.files[entry.name] = content;
  }
  return back;
}

std::map<std::string, std::string> asMap(const Files& files) {
  return std::map<std::string, std::string>(files.begin(), files.end());
}

// A scratch folder, removed at the end, and the tools run in it.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/archivers-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run(const std::string& command) {
    int status = std::system(("cd '" + dir_.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void save(const std::string& name, const std::string& bytes) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string load(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

const Files kBoard = {
    {"USERS.DAT", text(3000)},
    {"EMPTY.TXT", ""},
    {"NOISE.BIN", incompressible(5000, 1)},
    {"BIG.MSG", text(200000)},  // larger than what is compressed in memory
    {"BIGNOISE.BIN", incompressible(3 << 19, 2)},
    {"caf\xC3\xA9.txt", "accented\r\n"},
};

TEST(ZipFormat, RoundTripsEveryKindOfFile) {
  std::string archive = writeArchive(kBoard);
  ReadBack back = readArchive(archive);
  ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
  ASSERT_EQ(back.result, ExtractResult::done);
  EXPECT_EQ(back.files, asMap(kBoard));
  // Noise is stored, text deflated.
  MemoryInput in(archive);
  std::map<std::string, std::uint16_t> methods;
  for (const ZipEntry& entry : readDirectory(in).entries)
    methods[entry.name] = entry.method;
  EXPECT_EQ(methods["NOISE.BIN"], kStored);
  EXPECT_EQ(methods["EMPTY.TXT"], kStored);
  EXPECT_EQ(methods["USERS.DAT"], kDeflated);
  EXPECT_EQ(methods["BIG.MSG"], kDeflated);
}

TEST_F(Scratch, ArchivesWrittenPassInfoZipAndPython) {
  save("OUT.ZIP", writeArchive(kBoard));
  EXPECT_EQ(run("unzip -tq OUT.ZIP >/dev/null"), 0);
  EXPECT_EQ(run("python3 -c 'import zipfile,sys; z=zipfile.ZipFile(\"OUT.ZIP\");"
                " sys.exit(z.testzip() is not None or len(z.namelist()) != 6)'"),
            0);
  ASSERT_EQ(run("mkdir x && cd x && unzip -q ../OUT.ZIP"), 0);
  for (const auto& [name, bytes] : kBoard)
    EXPECT_EQ(load("x/" + name), bytes) << name;
}

TEST_F(Scratch, ReadsWhatInfoZipAndPythonWrite) {
  Files files = {{"msgs/USERS.DAT", text(3000)},
                 {"msgs/NOISE.BIN", incompressible(70000, 3)},
                 {"msgs/EMPTY", ""},
                 {"msgs/sub/DEEP.TXT", text(10)}};
  for (const auto& [name, bytes] : files)
    save(name, bytes);
  // Info-ZIP: deflated with folders, stored, ZIP64 records forced, a
  // comment, data descriptors (written to a pipe).
  ASSERT_EQ(run("zip -qr deflated.zip msgs"), 0);
  ASSERT_EQ(run("zip -qr0 stored.zip msgs"), 0);
  ASSERT_EQ(run("zip -qr -fz zip64.zip msgs"), 0);
  ASSERT_EQ(run("zip -qr commented.zip msgs && echo 'a board backup' | zip -qz commented.zip"), 0);
  ASSERT_EQ(run("zip -qr - msgs > piped.zip"), 0);
  // Python: stored, deflated, ZIP64 forced, and to a stream that cannot
  // seek (data descriptors).
  ASSERT_EQ(run("python3 - <<'EOF'\n"
                "import zipfile, os\n"
                "names = [os.path.join(d, f) for d, _, fs in os.walk('msgs') for f in fs]\n"
                "for out, method, force in [('py-stored.zip', zipfile.ZIP_STORED, False),\n"
                "    ('py-deflated.zip', zipfile.ZIP_DEFLATED, False),\n"
                "    ('py-zip64.zip', zipfile.ZIP_DEFLATED, True)]:\n"
                "    with zipfile.ZipFile(out, 'w', method) as z:\n"
                "        for n in names:\n"
                "            with open(n, 'rb') as f, z.open(n, 'w', force_zip64=force) as w:\n"
                "                w.write(f.read())\n"
                "class Pipe:\n"
                "    def __init__(self, f): self.f = f\n"
                "    def write(self, b): return self.f.write(b)\n"
                "    def flush(self): self.f.flush()\n"
                "with open('py-stream.zip', 'wb') as raw:\n"
                "    with zipfile.ZipFile(Pipe(raw), 'w', zipfile.ZIP_DEFLATED) as z:\n"
                "        for n in names: z.write(n)\n"
                "EOF"),
            0);
  for (const char* archive :
       {"deflated.zip", "stored.zip", "zip64.zip", "commented.zip", "piped.zip", "py-stored.zip",
        "py-deflated.zip", "py-zip64.zip", "py-stream.zip"}) {
    ReadBack back = readArchive(load(archive));
    EXPECT_EQ(back.problem, ZipDirectory::Problem::none) << archive;
    EXPECT_EQ(back.result, ExtractResult::done) << archive;
    EXPECT_EQ(back.files, asMap(files)) << archive;
  }
}

// Highly compressible files: inflate's output fills its buffer long after
// the last input went in, so the end of the stream comes in a call with
// no input left. Sizes at and around 64 KiB multiples, and 1 MiB + 1.
Files compressibleCorpus() {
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

TEST(ZipFormat, RoundTripsCompressibleFiles) {
  const Files files = compressibleCorpus();
  ReadBack back = readArchive(writeArchive(files));
  ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
  EXPECT_EQ(back.result, ExtractResult::done) << back.failed;
  EXPECT_TRUE(back.files == asMap(files));
}

TEST_F(Scratch, ReadsCompressibleFilesInfoZipAndPythonWrite) {
  const Files files = compressibleCorpus();
  for (const auto& [name, bytes] : files)
    save("in/" + name, bytes);
  ASSERT_EQ(run("cd in && zip -q9 ../zip9.zip *"), 0);
  ASSERT_EQ(run("python3 - <<'EOF'\n"
                "import zipfile, os\n"
                "with zipfile.ZipFile('py9.zip', 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:\n"
                "    for n in sorted(os.listdir('in')): z.write(os.path.join('in', n), n)\n"
                "EOF"),
            0);
  for (const char* archive : {"zip9.zip", "py9.zip"}) {
    ReadBack back = readArchive(load(archive));
    EXPECT_EQ(back.problem, ZipDirectory::Problem::none) << archive;
    EXPECT_EQ(back.result, ExtractResult::done) << archive << ": " << back.failed;
    EXPECT_TRUE(back.files == asMap(files)) << archive;
  }
}

TEST_F(Scratch, EntriesKeptFromAnotherArchivePassInfoZipAndPython) {
  save("msgs/USERS.DAT", text(3000));
  save("msgs/EMPTY", "");
  // Data descriptors after each entry (written to a pipe), and ZIP64
  // records: the copies have neither.
  ASSERT_EQ(run("zip -qj - msgs/USERS.DAT msgs/EMPTY > piped.zip"), 0);
  ASSERT_EQ(run("zip -qj -fz zip64.zip msgs/USERS.DAT msgs/EMPTY"), 0);
  for (const char* name : {"piped.zip", "zip64.zip"}) {
    MemoryInput old(load(name));
    ZipDirectory directory = readDirectory(old);
    ASSERT_EQ(directory.problem, ZipDirectory::Problem::none) << name;
    std::string archive;
    MemoryOutput out(archive);
    ZipWriter writer(out, [] { return false; });
    for (const ZipEntry& entry : directory.entries) {
      std::optional<std::uint64_t> start = dataStart(old, entry, directory.centralStart);
      ASSERT_TRUE(start) << name;
      ASSERT_EQ(writer.copyEntry(entry, old, *start), ZipWriter::Result::done) << name;
    }
    MemoryInput added("added\r\n");
    ASSERT_EQ(writer.addFile("ADDED.TXT", DosStamp{}, added), ZipWriter::Result::done);
    ASSERT_EQ(writer.finish(), HostError::none);
    save("KEPT.ZIP", archive);
    EXPECT_EQ(run("unzip -tq KEPT.ZIP >/dev/null"), 0) << name;
    EXPECT_EQ(run("python3 -c 'import zipfile,sys; z=zipfile.ZipFile(\"KEPT.ZIP\");"
                  " sys.exit(z.testzip() is not None or len(z.namelist()) != 3)'"),
              0)
        << name;
    EXPECT_EQ(readArchive(archive).files,
              (std::map<std::string, std::string>{
                  {"USERS.DAT", text(3000)}, {"EMPTY", ""}, {"ADDED.TXT", "added\r\n"}}))
        << name;
  }
}

TEST_F(Scratch, LargeFilesMayCarryZip64SizesInTheirLocalHeaders) {
  // As a file of 4 GiB does: here from 1 MiB on.
  std::string archive;
  MemoryOutput out(archive);
  ZipWriter writer(
      out, [] { return false; }, 1 << 20);
  const std::string big = text(100000);
  MemoryInput in(big);
  ASSERT_EQ(writer.addFile("BIG.MSG", DosStamp{}, in), ZipWriter::Result::done);
  ASSERT_EQ(writer.finish(), HostError::none);
  EXPECT_EQ(get32(archive, 18), kMax32);  // the local header's sizes are in its ZIP64 field
  EXPECT_EQ(readArchive(archive).files, (std::map<std::string, std::string>{{"BIG.MSG", big}}));
  save("BIG.ZIP", archive);
  EXPECT_EQ(run("unzip -tq BIG.ZIP >/dev/null"), 0);
  EXPECT_EQ(run("python3 -c 'import zipfile,sys; z=zipfile.ZipFile(\"BIG.ZIP\");"
                " sys.exit(z.testzip() is not None)'"),
            0);
}

TEST_F(Scratch, WritesZip64ForMoreThan65535Entries) {
  Files files;
  for (int i = 0; i < 65540; ++i)
    files.emplace_back("F" + std::to_string(i), i % 2 ? std::to_string(i) : "");
  std::string archive = writeArchive(files);
  EXPECT_EQ(archive.find(std::string("PK\x06\x06", 4)) != std::string::npos, true);
  ReadBack back = readArchive(archive);
  ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
  EXPECT_EQ(back.files, asMap(files));
  save("MANY.ZIP", archive);
  EXPECT_EQ(run("unzip -tq MANY.ZIP >/dev/null"), 0);
  EXPECT_EQ(run("python3 -c 'import zipfile,sys; z=zipfile.ZipFile(\"MANY.ZIP\");"
                " sys.exit(z.testzip() is not None or len(z.namelist()) != 65540)'"),
            0);
}

// An input of zeros of any size, read at no cost.
class Zeros final : public InputFile {
 public:
  explicit Zeros(std::uint64_t size) : size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::optional<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t count) override {
    if (offset >= size_) return 0;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    std::memset(into, 0, n);
    return n;
  }

 private:
  std::uint64_t size_;
};

// A file of any size that keeps only what is not zero: an archive of
// gigabytes of zeros in a little memory.
class Sparse final : public OutputFile, public InputFile {
 public:
  HostError write(std::string_view bytes) override {
    HostError error = writeAt(size_, bytes);
    size_ += bytes.size();
    return error;
  }
  HostError writeAt(std::uint64_t offset, std::string_view bytes) override {
    static const std::string zeros(1 << 16, '\0');
    if (bytes.size() <= zeros.size() &&
        std::memcmp(bytes.data(), zeros.data(), bytes.size()) == 0 && bytes.size() > 1000) {
      return HostError::none;
    }
    pieces_[offset] = std::string(bytes);
    return HostError::none;
  }
  HostError finish(std::optional<DosStamp>, bool) override { return HostError::none; }
  std::uint64_t size() const override { return size_; }
  std::optional<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t count) override {
    if (offset >= size_) return 0;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    std::memset(into, 0, n);
    for (const auto& [at, bytes] : pieces_) {
      const std::uint64_t from = std::max(at, offset), to = std::min(at + bytes.size(), offset + n);
      if (from < to) std::memcpy(into + (from - offset), bytes.data() + (from - at), to - from);
    }
    return n;
  }
  const std::map<std::uint64_t, std::string>& pieces() const { return pieces_; }

 private:
  std::map<std::uint64_t, std::string> pieces_;
  std::uint64_t size_ = 0;
};

TEST_F(Scratch, WritesZip64ForEntriesAndOffsetsPast4GiB) {
  // An entry of 4 GiB and more, kept from an archive as it was, and a
  // small file after it.
  ZipEntry big;
  big.name = "BIG.MSG";
  big.size = big.compressedSize = (std::uint64_t{1} << 32) + 10;
  big.crc = 0x12345678;
  Sparse archive;
  ZipWriter writer(archive, [] { return false; });
  Zeros zeros(big.size);
  ASSERT_EQ(writer.copyEntry(big, zeros, 0), ZipWriter::Result::done);
  MemoryInput small(text(20));
  ASSERT_EQ(writer.addFile("SMALL.TXT", DosStamp{}, small), ZipWriter::Result::done);
  ASSERT_EQ(writer.finish(), HostError::none);

  ZipDirectory directory = readDirectory(archive);
  ASSERT_EQ(directory.problem, ZipDirectory::Problem::none);
  ASSERT_EQ(directory.entries.size(), 2u);
  EXPECT_EQ(directory.entries[0].size, big.size);
  EXPECT_GT(directory.entries[1].localOffset, big.size);
  std::optional<std::uint64_t> start =
      dataStart(archive, directory.entries[1], directory.centralStart);
  ASSERT_TRUE(start);
  std::string content;
  EXPECT_EQ(extractEntry(
                archive, directory.entries[1], *start,
                [&](std::string_view piece) {
                  content += piece;
                  return true;
                },
                [] { return false; }),
            ExtractResult::done);
  EXPECT_EQ(content, text(20));

  // Python reads the same sizes and offsets from a sparse copy on disk.
  {
    std::ofstream out(dir_ / "BIG.ZIP", std::ios::binary);
    for (const auto& [at, bytes] : archive.pieces()) {
      out.seekp(static_cast<std::streamoff>(at));
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }
  fs::resize_file(dir_ / "BIG.ZIP", archive.size());
  EXPECT_EQ(run("python3 -c 'import zipfile,sys; z=zipfile.ZipFile(\"BIG.ZIP\");"
                " sys.exit(z.getinfo(\"BIG.MSG\").file_size != 4294967306 or"
                " z.read(\"SMALL.TXT\").count(b\"Message line\") != 20)'"),
            0);
}

// Where the fields of an archive of one deflated entry lie.
struct Layout {
  std::string bytes;
  std::size_t central = 0, end = 0;
};

Layout oneEntry() {
  Layout layout{writeArchive({{"USERS.DAT", text(300)}})};
  layout.central = layout.bytes.find(std::string("PK\x01\x02", 4));
  layout.end = layout.bytes.find(std::string("PK\x05\x06", 4));
  return layout;
}

TEST(ZipFormat, RefusesDamagedArchives) {
  const Layout good = oneEntry();
  const std::size_t data = kLocalHeaderSize + 9;
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    bool directoryFails;
  };
  const Case cases[] = {
      {"empty", [](std::string& b) { b.clear(); }, true},
      {"not a ZIP", [](std::string& b) { b = std::string(300, 'x'); }, true},
      {"cut before the end record", [&](std::string& b) { b.resize(good.end + 10); }, true},
      {"cut in the data", [&](std::string& b) { b.erase(data, 20); }, true},
      {"central offset past the end", [&](std::string& b) { b[good.end + 19] = '\x7f'; }, true},
      {"more entries than the directory holds",
       [&](std::string& b) { b[good.end + 8] = b[good.end + 10] = '\x05'; }, true},
      {"central signature", [&](std::string& b) { b[good.central] = 'Q'; }, true},
      {"local signature", [](std::string& b) { b[0] = 'Q'; }, false},
      {"local name differs", [](std::string& b) { b[kLocalHeaderSize] = 'X'; }, false},
      {"a byte of the data", [&](std::string& b) { b[data + 5] ^= 0x55; }, false},
      {"crc", [&](std::string& b) { b[good.central + 16] ^= 1; }, false},
      {"size larger", [&](std::string& b) { b[good.central + 24] += 1; }, false},
      {"size smaller", [&](std::string& b) { b[good.central + 24] -= 1; }, false},
      {"compressed size past the directory", [&](std::string& b) { b[good.central + 21] = '\x7f'; },
       false},
      {"stored with sizes that differ", [&](std::string& b) { b[good.central + 10] = 0; }, false},
  };
  for (const Case& c : cases) {
    std::string bytes = good.bytes;
    c.damage(bytes);
    ReadBack back = readArchive(bytes);
    if (c.directoryFails) {
      EXPECT_EQ(back.problem, ZipDirectory::Problem::damaged) << c.what;
    } else {
      EXPECT_EQ(back.problem, ZipDirectory::Problem::none) << c.what;
      EXPECT_EQ(back.result, ExtractResult::damaged) << c.what;
    }
  }
}

TEST(ZipFormat, KnowsWhatItCannotExtract) {
  ZipEntry entry;
  entry.method = kDeflated;
  EXPECT_TRUE(isSupported(entry));
  entry.flags = kEncrypted;
  EXPECT_FALSE(isSupported(entry));
  entry.flags = 0;
  entry.method = 12;  // bzip2
  EXPECT_FALSE(isSupported(entry));
}

}  // namespace
}  // namespace zip
