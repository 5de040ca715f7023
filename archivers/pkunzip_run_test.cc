/*
 * Runs runPkunzip on files held in memory with a console of scripted answers, then compares the
 * exit status, the exact text written and what the folders hold. Archives are built with the zip
 * writer, and the damaged ones are made by flipping bits in a sound one. In the tables each case
 * has its own console, and its own copy of the files where the case alters them. The order of the
 * expected lines matters, because it shows that questions come before any file is put in place.
 */
#include "archivers/pkunzip_run.h"

#include <gtest/gtest.h>

#include <tuple>

#include "archivers/memory_host_for_test.h"
#include "zip/zip_writer.h"

namespace archivers {

using zip::ZipEntry;
using zip::ZipWriter;
namespace {

using Contents = std::map<std::string, std::string>;

// Packs the pairs in the order given, which the tests rely on: it settles which entry is second
// and which of two like names is the later. Each file gets the same stamp, so a test can look for
// it after extraction.
std::string archiveOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string archive;
  MemoryOutput out(archive);
  ZipWriter writer(out, [] { return false; });
  for (const auto& [name, bytes] : entries) {
    MemoryInput in(bytes);
    writer.addFile(name, DosStamp{0x4321, 0x5a21}, in);
  }
  // Completes the archive with its central directory, which readers need to find the entries.
  writer.finish();
  return archive;
}

// `archive` with its second entry's CRC wrong in its local and its central
// header alike: the headers agree, and only the data can tell.
std::string withWrongCrcOfSecondEntry(std::string archive) {
  // The search for the second central header starts just past the signature of the first. The CRC
  // lies 16 bytes into a central header and 14 bytes into a local one.
  const std::size_t central = archive.find(std::string("PK\x01\x02", 4));
  archive[archive.find(std::string("PK\x01\x02", 4), central + 4) + 16] ^= 1;
  // The first local header is at 0, so searching from 4 finds the second one. This holds while the
  // packed data has no such signature by chance.
  archive[archive.find(std::string("PK\x03\x04", 4), 4) + 14] ^= 1;
  return archive;
}

class Pkunzip : public ::testing::Test {
 protected:
  Pkunzip() {
    // GENERAL.MSG is packed before EMAIL.MSG, so output in name order can be told from output in
    // archive order.
    files.put("A:\\", "BBSMSG.ZIP",
              archiveOf({{"GENERAL.MSG", std::string(3000, 'g')}, {"EMAIL.MSG", "mail"}}));
    // Indexing is enough to make the folder, empty; without it the target would be refused with
    // "Path not found".
    files.folders["C:\\RG\\MSGS"];
  }
  // Works on the fixture's own files and console, so a second call in a test finds what the first
  // one left.
  int pkunzip(std::vector<Argument> args) { return runPkunzip(files, console, args); }
  MemoryFiles files;
  ScriptedConsole console;
};

TEST_F(Pkunzip, ExtractsEveryFileIntoTheFolder) {
  EXPECT_EQ(pkunzip({{"A:\\BBSMSG.ZIP", false}, {"C:\\RG\\MSGS", true}}), 0);
  EXPECT_EQ(console.written, "  Extracting: EMAIL.MSG\r\n  Extracting: GENERAL.MSG\r\n");
  EXPECT_EQ(files.contents("C:\\RG\\MSGS"),
            (Contents{{"EMAIL.MSG", "mail"}, {"GENERAL.MSG", std::string(3000, 'g')}}));
  // The stamp given in archiveOf has travelled through the entry to the finished file.
  EXPECT_EQ(files.find("C:\\RG\\MSGS\\EMAIL.MSG")->stamp, (DosStamp{0x4321, 0x5a21}));
}

TEST_F(Pkunzip, RefusesAnArchiveWholeAndChangesNothing) {
  const std::string good = files.find("A:\\BBSMSG.ZIP")->bytes;
  const std::string badCrc = withWrongCrcOfSecondEntry(good);
  struct Case {
    const char* what;
    std::string archive;
    // Alters the copied host just before the run; null where the archive's bytes are the whole
    // fault.
    std::function<void(MemoryFiles&)> fault;
    int status;
    std::string output;
  };
  const std::string notExtracted = " - BBSMSG.ZIP not extracted\r\n";
  // Status 5 stands for a bad archive or a break, 4 for a full disk and 3 for an archive that
  // cannot be opened. Where A.TXT precedes a refused name, the case also shows that the good entry
  // is not placed. The control character in a name is shown as "?".
  const Case cases[] = {
      {"an entry that climbs out", archiveOf({{"A.TXT", "a"}, {"../../AUTOEXEC.BAT", "x"}}),
       nullptr, 5, "Unsafe entry name \"../../AUTOEXEC.BAT\"" + notExtracted},
      {"an absolute entry", archiveOf({{"/etc/passwd", "x"}}), nullptr, 5,
       "Unsafe entry name \"/etc/passwd\"" + notExtracted},
      {"a drive letter", archiveOf({{"C:\\CONFIG.SYS", "x"}}), nullptr, 5,
       "Unsafe entry name \"C:\\CONFIG.SYS\"" + notExtracted},
      {"a stream", archiveOf({{"A.TXT:hidden", "x"}}), nullptr, 5,
       "Unsafe entry name \"A.TXT:hidden\"" + notExtracted},
      {"a device", archiveOf({{"A.TXT", "a"}, {"dir/NUL.TXT", "x"}}), nullptr, 5,
       "Unsafe entry name \"dir/NUL.TXT\"" + notExtracted},
      {"a trailing dot", archiveOf({{"A.", "x"}}), nullptr, 5,
       "Unsafe entry name \"A.\"" + notExtracted},
      {"a control in the name", archiveOf({{"A\x1b[2J", "x"}}), nullptr, 5,
       "Unsafe entry name \"A?[2J\"" + notExtracted},
      {"a damaged second entry", badCrc, nullptr, 5, "Archive damaged" + notExtracted},
      {"no archive at all", "not a zip", nullptr, 5, "Archive damaged" + notExtracted},
      {"a full disk", good, [](MemoryFiles& f) { f.room = 3000; }, 4,
       "Insufficient disk space" + notExtracted},
      {"a break", good, [](MemoryFiles& f) { f.stopAfter = 1; }, 5, "Interrupted" + notExtracted},
      {"an archive in use", good, [](MemoryFiles& f) { f.locked = {"A:\\BBSMSG.ZIP"}; }, 3,
       "Sharing violation" + notExtracted},
  };
  for (const Case& c : cases) {
    // A copy, because the put calls and the fault change the files and the next case must start
    // from the fixture's.
    MemoryFiles host = files;
    host.put("A:\\", "BBSMSG.ZIP", c.archive);
    // Has the name of an entry in the sound archive, so a run that wrongly got past its checks
    // would have something to replace.
    host.put("C:\\RG\\MSGS", "EMAIL.MSG", "kept");
    if (c.fault) c.fault(host);
    ScriptedConsole out;
    // An "all" stands ready, so a question asked too early would be answered and the file
    // replaced, which the comparisons below would show.
    out.answers = {"A"};
    EXPECT_EQ(runPkunzip(host, out, {{"A:\\BBSMSG.ZIP", false}, {"C:\\RG\\MSGS", false}}), c.status)
        << c.what;
    EXPECT_EQ(out.written, c.output) << c.what;
    EXPECT_EQ(host.contents("C:\\RG\\MSGS"), (Contents{{"EMAIL.MSG", "kept"}})) << c.what;
  }
}

TEST_F(Pkunzip, TestsAnArchiveWritingNothing) {
  const std::string good = files.find("A:\\BBSMSG.ZIP")->bytes;
  const std::string badCrc = withWrongCrcOfSecondEntry(good);
  std::string badData = good;
  // The local header's fixed part takes 30 bytes and GENERAL.MSG 11, so with no extra field the
  // data starts at 41 and the byte changed is at 46.
  badData[30 + 11 + 5] ^= 0x55;  // inside the first entry's deflated data
  struct Case {
    const char* what;
    std::string archive;
    std::function<void(MemoryFiles&)> fault;
    int status;
    std::string output;
  };
  // Failing entries are named before the closing line, and one failure does not end the test: NUL
  // is still named after ../UP.TXT, while OK.TXT between them gets no line. Where the directory
  // itself cannot be read there is only the closing line.
  const Case cases[] = {
      {"a sound archive", good, nullptr, 0, "No errors - BBSMSG.ZIP\r\n"},
      {"a wrong CRC", badCrc, nullptr, 5,
       "  Damaged: EMAIL.MSG\r\nArchive damaged - BBSMSG.ZIP\r\n"},
      {"damaged data", badData, nullptr, 5,
       "  Damaged: GENERAL.MSG\r\nArchive damaged - BBSMSG.ZIP\r\n"},
      {"unsafe names, each named", archiveOf({{"../UP.TXT", "x"}, {"OK.TXT", "ok"}, {"NUL", "x"}}),
       nullptr, 5,
       "  Unsafe entry name: ../UP.TXT\r\n  Unsafe entry name: NUL\r\n"
       "Archive damaged - BBSMSG.ZIP\r\n"},
      {"no archive at all", "not a zip", nullptr, 5, "Archive damaged - BBSMSG.ZIP\r\n"},
      {"a break", good, [](MemoryFiles& f) { f.stopAfter = 1; }, 5,
       "Interrupted - BBSMSG.ZIP not tested\r\n"},
      {"an unreadable archive", good, [](MemoryFiles& f) { f.unreadable = {"A:\\BBSMSG.ZIP"}; }, 5,
       "Archive damaged - BBSMSG.ZIP\r\n"},
      {"an archive in use", good, [](MemoryFiles& f) { f.locked = {"A:\\BBSMSG.ZIP"}; }, 3,
       "Sharing violation - BBSMSG.ZIP not tested\r\n"},
  };
  for (const Case& c : cases) {
    MemoryFiles host = files;
    host.put("A:\\", "BBSMSG.ZIP", c.archive);
    if (c.fault) c.fault(host);
    ScriptedConsole out;
    // Also shows that the switch is taken in lower case and that the archive is found without its
    // .ZIP.
    EXPECT_EQ(runPkunzip(host, out, {{"-t", false}, {"A:\\BBSMSG", false}}), c.status) << c.what;
    EXPECT_EQ(out.written, c.output) << c.what;
    // Testing unpacks into a sink that drops the data, so there is no temporary file to count.
    EXPECT_EQ(host.temporaries, 0) << c.what;
    // The one file is the archive itself.
    EXPECT_EQ(host.contents("A:\\").size(), 1u) << c.what;
    EXPECT_EQ(host.contents("C:\\RG\\MSGS").size(), 0u) << c.what;
  }
  ScriptedConsole out;
  // The same two words would be accepted without -T, where the second is the target folder.
  EXPECT_EQ(runPkunzip(files, out, {{"-T", false}, {"A:\\BBSMSG.ZIP", false}, {"C:\\", false}}), 1);
  EXPECT_EQ(out.written, "Too many parameters\r\n");
}

TEST_F(Pkunzip, AsksOnlyAboutFilesThatWereThere) {
  // Without their folders, and with case ignored, the first and last entries have one name.
  // NEW.TXT alone has no file waiting in the folder, so it gets no question.
  files.put("A:\\", "BBSMSG.ZIP",
            archiveOf({{"a/ONE.TXT", "1"},
                       {"TWO.TXT", "2"},
                       {"THREE.TXT", "3"},
                       {"NEW.TXT", "n"},
                       {"b/one.txt", "later 1"}}));
  files.put("C:\\RG\\MSGS", "one.txt", "old 1");
  files.put("C:\\RG\\MSGS", "TWO.TXT", "old 2");
  files.put("C:\\RG\\MSGS", "THREE.TXT", "old 3");
  // "x" is rejected and THREE.TXT asked about again; then "y" replaces it, "n" keeps TWO.TXT and
  // "y" replaces one.txt. That name comes last because capitals sort before small letters.
  console.answers = {"x", "y", "n", "y"};
  EXPECT_EQ(pkunzip({{"A:\\BBSMSG.ZIP", false}, {"C:\\RG\\MSGS", false}}), 0);
  EXPECT_EQ(console.written,
            "replace THREE.TXT? [y]es, [n]o, [A]ll, [N]one: error:  invalid response [x]\r\n"
            "replace THREE.TXT? [y]es, [n]o, [A]ll, [N]one: "
            "replace TWO.TXT? [y]es, [n]o, [A]ll, [N]one: "
            "replace one.txt? [y]es, [n]o, [A]ll, [N]one: "
            "  Extracting: NEW.TXT\r\n  Extracting: THREE.TXT\r\n  Extracting: one.txt\r\n");
  // The later of two entries of one name is kept, under the name there was.
  EXPECT_EQ(
      files.contents("C:\\RG\\MSGS"),
      (Contents{
          {"NEW.TXT", "n"}, {"THREE.TXT", "3"}, {"TWO.TXT", "old 2"}, {"one.txt", "later 1"}}));
  // What replaces a file was put on the disk first.
  EXPECT_TRUE(files.find("C:\\RG\\MSGS\\THREE.TXT")->flushed);
  // It replaced nothing, so finish was told not to flush it.
  EXPECT_FALSE(files.find("C:\\RG\\MSGS\\NEW.TXT")->flushed);

  // At the end of the input the answer is None.
  console.written.clear();
  // NEW.TXT is there now from the first run and is asked about first. The missing answer counts as
  // None for it and for the three after it, so only one question is written.
  console.answers.clear();
  EXPECT_EQ(pkunzip({{"A:\\BBSMSG.ZIP", false}, {"C:\\RG\\MSGS", false}}), 0);
  EXPECT_EQ(console.written, "replace NEW.TXT? [y]es, [n]o, [A]ll, [N]one: \r\n");
  EXPECT_EQ(files.contents("C:\\RG\\MSGS").size(), 4u);
}

TEST_F(Pkunzip, ReadsNamesAsTheirHostWroteThem) {
  // Code page 437 from DOS and Windows, bytes from Unix, UTF-8 when marked.
  std::string archive;
  MemoryOutput out(archive);
  ZipWriter writer(out, [] { return false; });
  MemoryInput data("x");
  // The high byte of madeBy names the host: 0x00 is DOS, 0x0a Windows NTFS and 0x03 Unix. Flag
  // 0x800 marks the name as UTF-8, so the last name is kept as it is although its host is DOS. The
  // literals are split after the escape because the A or B that follows would be read as another
  // hex digit.
  for (auto [name, madeBy, flags] :
       {std::tuple{"\x80"
                   "A.TXT",
                   0x0014, 0},
        std::tuple{"\x82"
                   "B.TXT",
                   0x0a14, 0},
        std::tuple{"caf\xC3\xA9.txt", 0x0314, 0}, std::tuple{"\xC3\xA9t\xC3\xA9", 0x0014, 0x800}}) {
    // Filled in by hand because addFile is given just a name, a stamp and the data, while this
    // test needs its own host and flags.
    ZipEntry entry;
    entry.name = name;
    entry.madeBy = static_cast<std::uint16_t>(madeBy);
    entry.flags = static_cast<std::uint16_t>(flags);
    // Both sizes are 1 because the single byte is stored unpacked; each copy reads it from offset
    // 0 of the same input.
    entry.size = entry.compressedSize = 1;
    entry.crc = 0x8cdc1683;  // of "x"
    ASSERT_EQ(writer.copyEntry(entry, data, 0), ZipWriter::Result::done);
  }
  writer.finish();
  files.put("A:\\", "NAMES.ZIP", archive);
  EXPECT_EQ(pkunzip({{"A:\\NAMES.ZIP", false}, {"C:\\RG\\MSGS", false}}), 0) << console.written;
  std::map<std::string, std::string> names = files.contents("C:\\RG\\MSGS");
  // In code page 437, 0x80 is a capital C with cedilla and 0x82 an e with acute, given here in
  // UTF-8. The Unix name and the marked one come through byte for byte.
  EXPECT_EQ(names, (Contents{{"\xC3\x87"
                              "A.TXT",
                              "x"},
                             {"\xC3\xA9"
                              "B.TXT",
                              "x"},
                             {"caf\xC3\xA9.txt", "x"},
                             {"\xC3\xA9t\xC3\xA9", "x"}}));
}

// A file that cannot be put in place (a name the host refuses, an alias
// of another) takes back those put in place before it, and the files they
// replaced come back.
TEST_F(Pkunzip, AFailedMoveLeavesTheFolderAsItWas) {
  files.put("A:\\", "BBSMSG.ZIP",
            archiveOf({{"A.MSG", "new a"}, {"B.MSG", "new b"}, {"C.MSG", "new c"}}));
  files.put("C:\\RG\\MSGS", "A.MSG", "old a");
  files.put("C:\\RG\\MSGS", "KEEP.MSG", "kept");
  const Contents before = files.contents("C:\\RG\\MSGS");
  files.unmovable = {"C:\\RG\\MSGS\\C.MSG"};
  console.answers = {"y"};
  EXPECT_EQ(pkunzip({{"A:\\BBSMSG.ZIP", false}, {"C:\\RG\\MSGS", false}}), 3);
  EXPECT_EQ(console.written,
            "replace A.MSG? [y]es, [n]o, [A]ll, [N]one: File creation error - C.MSG\r\n"
            "File creation error - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(files.contents("C:\\RG\\MSGS"), before);

  // Once it can go in, all do, and nothing is left beside them.
  files.unmovable.clear();
  console.written.clear();
  console.answers = {"y"};
  EXPECT_EQ(pkunzip({{"A:\\BBSMSG.ZIP", false}, {"C:\\RG\\MSGS", false}}), 0);
  EXPECT_EQ(
      files.contents("C:\\RG\\MSGS"),
      (Contents{{"A.MSG", "new a"}, {"B.MSG", "new b"}, {"C.MSG", "new c"}, {"KEEP.MSG", "kept"}}));
  EXPECT_TRUE(console.written.ends_with(
      "  Extracting: A.MSG\r\n  Extracting: B.MSG\r\n  Extracting: C.MSG\r\n"));
}

TEST_F(Pkunzip, AFolderInTheWayStopsTheWholeArchive) {
  // The lower-case spelling shows that a folder blocks EMAIL.MSG whatever the case of its letters.
  files.folders["C:\\RG\\MSGS"].subfolders.push_back("email.msg");
  // No answers are scripted: the run has to end before it asks anything.
  EXPECT_EQ(pkunzip({{"A:\\BBSMSG.ZIP", false}, {"C:\\RG\\MSGS", false}}), 3);
  EXPECT_EQ(
      console.written,
      "File creation error - EMAIL.MSG\r\nFile creation error - BBSMSG.ZIP not extracted\r\n");
  // GENERAL.MSG had nothing in its way and is still not placed.
  EXPECT_EQ(files.contents("C:\\RG\\MSGS").size(), 0u);
}

TEST_F(Pkunzip, ChecksItsArguments) {
  struct Case {
    std::vector<Argument> args;
    int status;
    std::string output;
  };
  // Status 1 is for a bad command line and 2 for something not found. "A:\BBSMSG" is found without
  // its extension, so that case gets as far as the missing folder. A wildcard is not expanded to
  // an archive.
  const Case cases[] = {
      {{}, 1, "Required parameter missing\r\n"},
      {{{"A:\\BBSMSG.ZIP", false}, {"C:\\", false}, {"X", false}}, 1, "Too many parameters\r\n"},
      {{{"-o", false}, {"A:\\BBSMSG.ZIP", false}}, 1, "Invalid switch - -o\r\n"},
      {{{"A:\\NONE.ZIP", false}}, 2, "File not found\r\n"},
      {{{"A:\\BBSMSG", false}, {"C:\\NONE", false}}, 2, "Path not found\r\n"},
      {{{"A:\\*.ZIP", false}}, 2, "File not found\r\n"},
  };
  // The cases can share the fixture's files because each one ends before anything is written.
  for (const Case& c : cases) {
    ScriptedConsole out;
    EXPECT_EQ(runPkunzip(files, out, c.args), c.status) << c.output;
    EXPECT_EQ(out.written, c.output);
  }
  // The current folder is the default target.
  files.put("", "BBSMSG.ZIP", files.find("A:\\BBSMSG.ZIP")->bytes);
  EXPECT_EQ(pkunzip({{"bbsmsg.zip", false}}), 0);
  // The archive and its two extracted files.
  EXPECT_EQ(files.contents("").size(), 3u);
}

}  // namespace
}  // namespace archivers
