/*
 * Checks that archives this code writes can be read by its own reader and by the external unzip
 * and python3, and that archives those tools write can be read here. Most cases build a list of
 * names and contents, turn it into archive bytes in memory, read them back and compare the result
 * as a map, so entry order does not matter. The tests on Scratch also save those bytes and judge a
 * shell command by its exit status, so they need zip, unzip and python3 on the machine. Two small
 * in-memory files near the end stand in for gigabytes of data.
 */
#include <cstring>

#include "zip/zip_fixture_for_test.h"

namespace zip {
namespace {

namespace fs = std::filesystem;

// Python's check below counts these entries, so adding or removing a file here means changing its
// 6 as well. The accented name is spelled out as UTF-8 bytes.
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
  // A failed read ends the test here, since comparing contents after it would only add noise.
  ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
  ASSERT_EQ(back.result, ExtractResult::done);
  EXPECT_EQ(back.files, asMap(kBoard));
  // Noise is stored, text deflated.
  MemoryInput in(archive);
  std::map<std::string, std::uint16_t> methods;
  // The loop binds a reference to a member of the returned directory, which keeps that whole
  // temporary alive until the loop ends.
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
  // testzip() gives None when each CRC matches, or else the first bad name. The expression is then
  // False, exit status 0, only for good data and exactly six names.
  EXPECT_EQ(run("python3 -c 'import zipfile,sys; z=zipfile.ZipFile(\"OUT.ZIP\");"
                " sys.exit(z.testzip() is not None or len(z.namelist()) != 6)'"),
            0);
  ASSERT_EQ(run("mkdir x && cd x && unzip -q ../OUT.ZIP"), 0);
  for (const auto& [name, bytes] : kBoard)
    EXPECT_EQ(load("x/" + name), bytes) << name;
}

TEST_F(Scratch, ReadsWhatInfoZipAndPythonWrite) {
  // The names carry the msgs/ prefix because the tools below are run on that folder and store the
  // path. zip -r also adds entries for the folders themselves, which must not turn up in the files
  // compared.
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
  // The comment lies after the end record, so the reader has to search backwards for the signature
  // instead of finding it at a fixed distance from the end.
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
    // These are expectations, not assertions, so one bad archive does not hide the results of
    // those after it; the name printed tells which one failed.
    ReadBack back = readArchive(load(archive));
    EXPECT_EQ(back.problem, ZipDirectory::Problem::none) << archive;
    EXPECT_EQ(back.result, ExtractResult::done) << archive;
    EXPECT_EQ(back.files, asMap(files)) << archive;
  }
}

TEST(ZipFormat, RoundTripsCompressibleFiles) {
  const Files files = compressibleCorpus();
  ReadBack back = readArchive(writeArchive(files));
  ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
  EXPECT_EQ(back.result, ExtractResult::done) << back.failed;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of the whole corpus,
  // as EXPECT_EQ would.
  EXPECT_TRUE(back.files == asMap(files));
}

TEST_F(Scratch, CompressibleFilesWrittenPassInfoZipAndPython) {
  save("C.ZIP", writeArchive(compressibleCorpus()));
  EXPECT_EQ(run("unzip -tq C.ZIP >/dev/null"), 0);
  // The 25 is the number of files in the corpus and has to change with it.
  EXPECT_EQ(run("python3 -c 'import zipfile,sys; z=zipfile.ZipFile(\"C.ZIP\");"
                " sys.exit(z.testzip() is not None or len(z.namelist()) != 25)'"),
            0);
}

TEST_F(Scratch, ReadsCompressibleFilesInfoZipAndPythonWrite) {
  const Files files = compressibleCorpus();
  for (const auto& [name, bytes] : files)
    save("in/" + name, bytes);
  // Running zip inside the folder stores bare names; the Python script gets the same by passing n
  // as the name in the archive. Both then match the corpus without its in/ prefix.
  ASSERT_EQ(run("cd in && zip -q9 ../zip9.zip *"), 0);
  ASSERT_EQ(
      run("python3 - <<'EOF'\n"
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
      // The data offset comes from the local header, whose extra field may differ in length from
      // the central one. centralStart is the limit: an entry whose data would run past it gives
      // nullopt.
      std::optional<std::uint64_t> start = dataStart(old, entry, directory.centralStart);
      ASSERT_TRUE(start) << name;
      ASSERT_EQ(writer.copyEntry(entry, old, *start), ZipWriter::Result::done) << name;
    }
    MemoryInput added("added\r\n");
    ASSERT_EQ(writer.addFile("ADDED.TXT", DosStamp{}, added), ZipWriter::Result::done);
    ASSERT_EQ(writer.finish(), HostError::none);
    save("KEPT.ZIP", archive);
    EXPECT_EQ(run("unzip -tq KEPT.ZIP >/dev/null"), 0) << name;
    // Three names: the two copied and the one added.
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
  // The last argument lowers the size from which ZIP64 fields are used to 1,048,576 bytes. 100000
  // lines of at least 12 bytes each make 1,200,000 or more, so the file is over it.
  ZipWriter writer(
      out, [] { return false; }, 1 << 20);
  const std::string big = text(100000);
  MemoryInput in(big);
  ASSERT_EQ(writer.addFile("BIG.MSG", DosStamp{}, in), ZipWriter::Result::done);
  ASSERT_EQ(writer.finish(), HostError::none);
  // The first local header starts at byte 0, and its compressed size is at 18. All ones there
  // sends the reader to the ZIP64 extra field.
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
  // The classic end record counts entries in 16 bits, where 65540 would wrap to 4. Odd files hold
  // their own number, so contents given to the wrong name show up; even ones are empty.
  for (int i = 0; i < 65540; ++i)
    files.emplace_back("F" + std::to_string(i), i % 2 ? std::to_string(i) : "");
  std::string archive = writeArchive(files);
  // The signature of the ZIP64 end record, looked for directly because the read below would not
  // tell which record supplied the count.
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
    // Testing this first keeps size_ - offset from wrapping. Near the end the count is cut short:
    // with size 10, offset 8 and count 100, 2 bytes are given.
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
  // Appends at the current end. The size grows even when the bytes are dropped as zeros, so later
  // offsets stay true.
  HostError write(std::string_view bytes) override {
    HostError error = writeAt(size_, bytes);
    size_ += bytes.size();
    return error;
  }
  // Leaves size_ alone, as it is meant for bytes already within the file. Dropped zeros do not
  // clear a piece kept earlier at the same place.
  HostError writeAt(std::uint64_t offset, std::string_view bytes) override {
    static const std::string zeros(1 << 16, '\0');
    // The length test must come before memcmp, which would otherwise read past the 65536 zeros.
    // Runs of 1000 bytes or fewer are kept even if zero.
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
    // Dropped runs have no piece, so the buffer starts as zeros and the pieces are laid over it.
    std::memset(into, 0, n);
    // Pieces come in order of offset, so where two overlap the one that starts later wins: a patch
    // at 14 shows through a header kept at 0.
    for (const auto& [at, bytes] : pieces_) {
      // The stretch both share. A piece of 50 bytes at 100 and a read of 10 at 120 give 120 to
      // 130, copied from the piece's byte 20. Without overlap, from is not below to and nothing is
      // copied.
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
  // A made-up CRC will do: the entry is copied without being unpacked, and reading the directory
  // only compares the CRC in its headers.
  big.crc = 0x12345678;
  Sparse archive;
  ZipWriter writer(archive, [] { return false; });
  Zeros zeros(big.size);
  // The source has no local header, just data, so the entry's bytes start at 0.
  ASSERT_EQ(writer.copyEntry(big, zeros, 0), ZipWriter::Result::done);
  MemoryInput small(text(20));
  ASSERT_EQ(writer.addFile("SMALL.TXT", DosStamp{}, small), ZipWriter::Result::done);
  ASSERT_EQ(writer.finish(), HostError::none);

  ZipDirectory directory = readDirectory(archive);
  ASSERT_EQ(directory.problem, ZipDirectory::Problem::none);
  ASSERT_EQ(directory.entries.size(), 2u);
  EXPECT_EQ(directory.entries[0].size, big.size);
  // The small file's header lies behind the big one's header and data, so its offset does not fit
  // in 32 bits and must come from the ZIP64 field.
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
    // The inner scope closes the stream, so its bytes are on disk before the file is resized.
    // Seeking over the gaps leaves holes that read as zeros.
    std::ofstream out(dir_ / "BIG.ZIP", std::ios::binary);
    for (const auto& [at, bytes] : archive.pieces()) {
      out.seekp(static_cast<std::streamoff>(at));
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }
  fs::resize_file(dir_ / "BIG.ZIP", archive.size());
  // 4294967306 is 2^32 + 10, the size set above. Only the small file is unpacked, as the big one's
  // CRC does not match its zeros.
  EXPECT_EQ(run("python3 -c 'import zipfile,sys; z=zipfile.ZipFile(\"BIG.ZIP\");"
                " sys.exit(z.getinfo(\"BIG.MSG\").file_size != 4294967306 or"
                " z.read(\"SMALL.TXT\").count(b\"Message line\") != 20)'"),
            0);
}

}  // namespace
}  // namespace zip
