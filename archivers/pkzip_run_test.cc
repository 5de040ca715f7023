/*
 * Runs the PKZIP command against an in-memory host and checks three results: the exit status, the
 * console text byte for byte, and the archive left behind. The fixture fills a folder with two
 * files, a subfolder and a link; tests then set faults on the host and call runPkzip through a
 * short wrapper. Archives are judged by unpacking them with the zip reader rather than by
 * comparing them with stored bytes. The last test uses hosts of its own and compares the results
 * of different worker counts with each other.
 */
#include "archivers/pkzip_run.h"

#include <gtest/gtest.h>

#include "archivers/memory_host_for_test.h"
#include "zip/zip_reader.h"

namespace archivers {

using zip::dataStart;
using zip::extractEntry;
using zip::ExtractResult;
using zip::readDirectory;
using zip::ZipDirectory;
using zip::ZipEntry;
namespace {

// Gives every argument false as its second member, so no test here covers an argument with true.
std::vector<Argument> words(std::initializer_list<const char*> texts) {
  std::vector<Argument> arguments;
  for (const char* text : texts)
    arguments.push_back(Argument{text, false});
  return arguments;
}

// name -> bytes of an archive, checked whole; empty when it is damaged.
std::map<std::string, std::string> entriesOf(const std::string& archive) {
  MemoryInput in(archive);
  ZipDirectory directory = readDirectory(in);
  std::map<std::string, std::string> entries;
  if (directory.problem != ZipDirectory::Problem::none) return entries;
  for (const ZipEntry& entry : directory.entries) {
    std::string bytes;
    std::optional<std::uint64_t> start = dataStart(in, entry, directory.centralStart);
    // One bad entry voids the whole result: entries already unpacked are dropped, so a damaged
    // archive cannot pass for one with fewer files.
    if (!start || extractEntry(
                      in, entry, *start,
                      [&](std::string_view piece) {
                        bytes += piece;
                        return true;
                      },
                      [] { return false; }) != ExtractResult::done) {
      return {};
    }
    // Keyed by name, so two entries of one name would show as one, with the bytes of the later.
    entries[entry.name] = bytes;
  }
  return entries;
}

class Pkzip : public ::testing::Test {
 protected:
  Pkzip() {
    files.folders["A:\\"];
    files.put("C:\\RG\\MSGS", "GENERAL.MSG", std::string(5000, 'm'), DosStamp{0x1234, 0x5678});
    files.put("C:\\RG\\MSGS", "EMAIL.MSG", "mail");
    files.folders["C:\\RG\\MSGS"].subfolders.push_back("OLD");
    files.folders["C:\\RG\\MSGS"].links.push_back("ALIAS.MSG");
  }
  // Runs share files and console within a test. The console text is not reset here, so a test that
  // compares the output of a later run clears console.written first.
  int pkzip(std::initializer_list<const char*> args) {
    return runPkzip(files, console, words(args));
  }
  MemoryFiles files;
  ScriptedConsole console;
};

// What a wildcard matches that is no file is named first.
constexpr std::string_view kLeftOut =
    "  Not saved: ALIAS.MSG (a link)\r\n  Not saved: OLD (a folder)\r\n";

// The wildcard also matches the link and the subfolder, which must appear in the messages but not
// in the archive.
TEST_F(Pkzip, ArchivesTheFilesOfAFolderAndNothingElse) {
  EXPECT_EQ(pkzip({"-EX", "A:\\BBSMSG.ZIP", "C:\\RG\\MSGS\\*.*"}), 0);
  EXPECT_EQ(console.written,
            std::string(kLeftOut) + "  Adding: EMAIL.MSG\r\n  Adding: GENERAL.MSG\r\n");
  ASSERT_EQ(files.contents("A:\\").size(), 1u);  // no temporary file left
  MemoryFiles::File* archive = files.find("A:\\BBSMSG.ZIP");
  ASSERT_NE(archive, nullptr);
  EXPECT_TRUE(archive->flushed);
  EXPECT_EQ(entriesOf(archive->bytes), files.contents("C:\\RG\\MSGS"));
  MemoryInput in(archive->bytes);
  // Entry 1 is GENERAL.MSG, as EMAIL.MSG sorts before it; 0x1234 is the first value of the stamp
  // the fixture gave it.
  EXPECT_EQ(readDirectory(in).entries[1].time, 0x1234);
}

TEST_F(Pkzip, ReportsWhatItCannotDoAndLeavesTheArchiveAsItWas) {
  struct Case {
    const char* what;
    std::vector<Argument> args;
    std::function<void(MemoryFiles&)> fault;
    int status;
    std::string output;
  };
  // A null fault leaves the host as it is. Where the output has "Adding" lines, the failure came
  // after files were taken: the break case stops after EMAIL.MSG, while running out of descriptors
  // fails before the first file.
  const Case cases[] = {
      {"no folder", words({"-EX", "A:\\B.ZIP", "C:\\NONE\\*.*"}), nullptr, 2, "Path not found\r\n"},
      {"no archive folder", words({"-EX", "Q:\\X\\B.ZIP", "C:\\RG\\MSGS\\*.*"}), nullptr, 2,
       "Path not found\r\n"},
      {"wildcards in the archive", words({"A:\\*.ZIP"}), nullptr, 3, "File creation error\r\n"},
      {"no arguments", words({"-EX"}), nullptr, 1, "Required parameter missing\r\n"},
      {"unknown switch", words({"-EX", "-R", "A:\\B.ZIP"}), nullptr, 1, "Invalid switch - -R\r\n"},
      {"nothing matches", words({"-EX", "A:\\B.ZIP", "C:\\RG\\MSGS\\*.TXT"}), nullptr, 12,
       "No files to add - B.ZIP not made\r\n"},
      {"only a link", words({"-EX", "A:\\B.ZIP", "C:\\RG\\MSGS\\ALIAS.*"}), nullptr, 12,
       "  Not saved: ALIAS.MSG (a link)\r\nNo files to add - B.ZIP not made\r\n"},
      {"full disk", words({"-EX", "A:\\B.ZIP", "C:\\RG\\MSGS\\*.*"}),
       [](MemoryFiles& f) { f.room = 100; }, 4,
       std::string(kLeftOut) +
           "  Adding: EMAIL.MSG\r\n  Adding: GENERAL.MSG\r\nInsufficient disk space - B.ZIP not "
           "made\r\n"},
      {"too many open files", words({"-EX", "A:\\B.ZIP", "C:\\RG\\MSGS\\*.*"}),
       [](MemoryFiles& f) { f.outOfDescriptors = true; }, 3,
       std::string(kLeftOut) + "Too many open files - B.ZIP not made\r\n"},
      {"the new archive does not read back", words({"-EX", "A:\\B.ZIP", "C:\\RG\\MSGS\\*.*"}),
       [](MemoryFiles& f) { f.unreadable = {"A:\\PK1.$$$"}; }, 5,
       std::string(kLeftOut) +
           "  Adding: EMAIL.MSG\r\n  Adding: GENERAL.MSG\r\nArchive damaged - B.ZIP not made\r\n"},
      {"break", words({"-EX", "A:\\B.ZIP", "C:\\RG\\MSGS\\*.*"}),
       [](MemoryFiles& f) { f.stopAfter = 2; }, 5,
       std::string(kLeftOut) + "  Adding: EMAIL.MSG\r\nInterrupted - B.ZIP not made\r\n"},
  };
  // The old archive is made on a separate host, so that it is a valid one the cases can start from
  // and the fixture's files stay untouched.
  MemoryFiles first;
  first.put("", "OLD.TXT", "old");
  ScriptedConsole quiet;
  ASSERT_EQ(runPkzip(first, quiet, words({"B.ZIP", "OLD.TXT"})), 0);
  const std::string old = first.find("B.ZIP")->bytes;
  for (const Case& c : cases) {
    // Each case works on its own copy, so a fault set for one does not reach the next.
    MemoryFiles host = files;
    host.put("A:\\", "B.ZIP", old);
    if (c.fault) c.fault(host);
    ScriptedConsole out;
    EXPECT_EQ(runPkzip(host, out, c.args), c.status) << c.what;
    EXPECT_EQ(out.written, c.output) << c.what;
    // Comparing the whole folder, not just B.ZIP, also catches a temporary file left behind by a
    // failed run.
    EXPECT_EQ(host.contents("A:\\"), (std::map<std::string, std::string>{{"B.ZIP", old}}))
        << c.what;
  }
}

// One file that cannot be read costs only itself: the archive of the
// others is made, and the run has failed. One that has gone since its
// folder was read is no failure.
TEST_F(Pkzip, AFileThatCannotBeReadIsLeftOut) {
  files.put("C:\\RG\\MSGS", "LOCKED.MSG", "being written");
  files.locked = {"C:\\RG\\MSGS\\LOCKED.MSG"};
  files.unreadable = {"C:\\RG\\MSGS\\EMAIL.MSG"};
  EXPECT_EQ(pkzip({"-EX", "A:\\B.ZIP", "C:\\RG\\MSGS\\*.MSG"}), 3);
  // The pattern *.MSG matches the link but not OLD, so the expected text is cut before the
  // folder's line. EMAIL.MSG fails once begun and has an "Adding" line; LOCKED.MSG is refused
  // earlier and has none.
  EXPECT_EQ(console.written,
            std::string(kLeftOut.substr(0, kLeftOut.find("  Not saved: OLD"))) +
                "  Adding: EMAIL.MSG\r\n  Not saved: EMAIL.MSG (cannot be read)\r\n"
                "  Adding: GENERAL.MSG\r\n"
                "  Not saved: LOCKED.MSG (in use)\r\n");
  EXPECT_EQ(entriesOf(files.find("A:\\B.ZIP")->bytes),
            (std::map<std::string, std::string>{{"GENERAL.MSG", std::string(5000, 'm')}}));

  // Gone since the folder was read: no failure, unless nothing is left.
  files.unreadable.clear();
  files.locked.clear();
  files.vanished = {"C:\\RG\\MSGS\\EMAIL.MSG"};
  console.written.clear();
  EXPECT_EQ(pkzip({"-EX", "A:\\C.ZIP", "C:\\RG\\MSGS\\*.MSG"}), 0);
  EXPECT_NE(console.written.find("  Not saved: EMAIL.MSG (no longer there)\r\n"
                                 "  Adding: GENERAL.MSG\r\n"),
            std::string::npos)
      << console.written;
  // The two are GENERAL.MSG and LOCKED.MSG, which is no longer locked.
  EXPECT_EQ(entriesOf(files.find("A:\\C.ZIP")->bytes).size(), 2u);
  console.written.clear();
  // The same vanished file gives status 12 here, because it was the only one named and nothing
  // remains to archive.
  EXPECT_EQ(pkzip({"-EX", "A:\\D.ZIP", "C:\\RG\\MSGS\\EMAIL.MSG"}), 12);
  EXPECT_EQ(console.written,
            "  Not saved: EMAIL.MSG (no longer there)\r\nNo files to add - D.ZIP not made\r\n");
  EXPECT_FALSE(files.find("A:\\D.ZIP"));
  EXPECT_EQ(files.contents("A:\\").size(), 2u);  // B.ZIP and C.ZIP, no temporary
}

TEST_F(Pkzip, UpdatesAnArchiveThatExists) {
  files.put("C:\\", "NEW.TXT", "new");
  ASSERT_EQ(pkzip({"-EX", "A:\\BBSMSG", "C:\\RG\\MSGS\\*.*"}), 0);  // .ZIP is added
  files.put("C:\\RG\\MSGS", "EMAIL.MSG", "changed mail");
  // The lower-case switch and archive name must reach the same archive. E*.* matches EMAIL.MSG but
  // not GENERAL.MSG, so GENERAL.MSG can only come from the old archive.
  ASSERT_EQ(pkzip({"-ex", "A:\\bbsmsg.zip", "C:\\RG\\MSGS\\E*.*", "C:\\NEW.TXT"}), 0);
  EXPECT_EQ(entriesOf(files.find("A:\\BBSMSG.ZIP")->bytes),
            (std::map<std::string, std::string>{{"EMAIL.MSG", "changed mail"},
                                                {"GENERAL.MSG", std::string(5000, 'm')},
                                                {"NEW.TXT", "new"}}));
  // Still one file, so neither the name without .ZIP nor the lower-case one made a second archive.
  EXPECT_EQ(files.contents("A:\\").size(), 1u);
  // A damaged archive is not updated.
  files.put("A:\\", "BBSMSG.ZIP", "damaged");
  console.written.clear();
  EXPECT_EQ(pkzip({"-EX", "A:\\BBSMSG.ZIP", "C:\\NEW.TXT"}), 5);
  // No "Adding" line comes first: the existing archive is found damaged before NEW.TXT is taken.
  EXPECT_EQ(console.written, "Archive damaged - BBSMSG.ZIP not made\r\n");
  EXPECT_EQ(files.find("A:\\BBSMSG.ZIP")->bytes, "damaged");
}

TEST_F(Pkzip, NeverAddsTheArchiveToItself) {
  ASSERT_EQ(pkzip({"-EX", "C:\\RG\\MSGS\\BBSMSG.ZIP", "C:\\RG\\MSGS\\*.*"}), 0);
  // The first run creates the archive inside the folder it reads; on this second run the wildcard
  // matches it, and its name is given in another case.
  ASSERT_EQ(pkzip({"-EX", "C:\\RG\\MSGS\\bbsmsg.zip", "C:\\RG\\MSGS\\*.*"}), 0);
  std::map<std::string, std::string> entries =
      entriesOf(files.find("C:\\RG\\MSGS\\BBSMSG.ZIP")->bytes);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.count("BBSMSG.ZIP"), 0u);
  // Nor when the two paths are spelled differently.
  files.aliases.push_back({"C:\\RG\\MSGS\\BBSMSG.ZIP", "D:\\MSGS.ZIP"});
  // The bytes are put under the second path too, so the run finds an existing archive at
  // D:\MSGS.ZIP while the wildcard meets its other name in C:\RG\MSGS.
  files.put("D:\\", "MSGS.ZIP", files.find("C:\\RG\\MSGS\\BBSMSG.ZIP")->bytes);
  ASSERT_EQ(pkzip({"-EX", "D:\\MSGS.ZIP", "C:\\RG\\MSGS\\*.*"}), 0);
  EXPECT_EQ(entriesOf(files.find("D:\\MSGS.ZIP")->bytes).count("BBSMSG.ZIP"), 0u);
}

// The archive is the same whatever the number of workers: a file larger
// than what is deflated whole goes in blocks on them, and is read back on
// them before the archive takes its place.
TEST(PkzipWorkers, TheArchiveIsTheSameOnAnyNumberOfWorkers) {
  // The log text is highly repetitive: 120000 lines of 47 bytes, 5640000 bytes in all.
  std::string log, noise;
  for (int line = 0; line < 120000; ++line)
    log += "2026-12-25 03:30:01 Node " + std::to_string(line % 7) + " caller logged off.\r\n";
  // Three MiB (3145728 bytes) that hardly compress, taken from the top byte of a generator with a
  // fixed start, so the data is the same on every run. The unsigned arithmetic wraps by
  // definition.
  for (unsigned i = 0, x = 7; i < (3u << 20); ++i) {
    x = x * 1103515245 + 12345;
    noise += static_cast<char>(x >> 24);
  }
  std::string first, said;
  // The run with one worker comes first and sets the archive and messages that the runs with 2 and
  // 8 must match.
  for (int threads : {1, 2, 8}) {
    MemoryFiles files;
    files.folders["A:\\"];
    files.put("C:\\RG\\MSGS", "CALLERS.LOG", log);
    files.put("C:\\RG\\MSGS", "NOISE.BIN", noise);
    files.put("C:\\RG\\MSGS", "EMAIL.MSG", "mail");
    // Many small files, compressed a few at a time, with one that cannot
    // be read and one that has gone among them.
    for (int i = 0; i < 200; ++i)
      files.put("C:\\RG\\MSGS", "M" + std::to_string(1000 + i) + ".MSG", log.substr(i * 97, 4000));
    files.unreadable = {"C:\\RG\\MSGS\\M1050.MSG"};
    files.vanished = {"C:\\RG\\MSGS\\M1120.MSG"};
    files.threads = threads;
    ScriptedConsole console;
    // Status 3 comes from M1050.MSG, which cannot be read; the vanished M1120.MSG alone would
    // leave it 0.
    ASSERT_EQ(runPkzip(files, console, words({"A:\\BBSMSG.ZIP", "C:\\RG\\MSGS\\*.*"})), 3)
        << console.written;
    const std::string archive = files.find("A:\\BBSMSG.ZIP")->bytes;
    if (first.empty()) {
      first = archive;
      said = console.written;
      EXPECT_NE(said.find("  Adding: M1050.MSG\r\n  Not saved: M1050.MSG (cannot be read)\r\n"),
                std::string::npos);
      // M1120.MSG is gone before it is begun, so its message directly follows the "Adding" line of
      // M1119.MSG.
      EXPECT_NE(said.find("  Adding: M1119.MSG\r\n  Not saved: M1120.MSG (no longer there)\r\n"),
                std::string::npos);
      std::map<std::string, std::string> entries = entriesOf(archive);
      // Three named files and 200 small ones make 203, less the two left out.
      EXPECT_EQ(entries.size(), 201u);  // all but the two left out
      EXPECT_TRUE(entries["CALLERS.LOG"] == log);
      EXPECT_TRUE(entries["NOISE.BIN"] == noise);
      EXPECT_EQ(entries["M1199.MSG"], log.substr(199 * 97, 4000));
      EXPECT_EQ(entries.count("M1050.MSG") + entries.count("M1120.MSG"), 0u);
    }
    // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both archives, megabytes
    // of binary, on a mismatch.
    EXPECT_TRUE(archive == first) << threads << " workers";
    // The messages must match as well, so files compressed at the same time are still reported in
    // name order.
    EXPECT_EQ(console.written, said) << threads << " workers";
  }
}

}  // namespace
}  // namespace archivers
