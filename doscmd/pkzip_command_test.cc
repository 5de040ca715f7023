/*
 * Runs PKZIP command lines against a fake host and checks the printed text, the exit status and
 * the files left behind. PkzipTest fills a folder with awkward names and with things that are not
 * regular files; a test then runs a line and unpacks the resulting archive with entriesOf to
 * compare names and bytes. The two tests with failures copy the fixture's file system into a fresh
 * host for each row and only then install the fault, so one row's damage does not reach the next.
 * In those tests the order is copy, fault, run, compare.
 */
#include "doscmd/pkzip_command.h"

#include <csignal>

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace doscmd {
namespace {

using Args = std::vector<std::string>;
using Entries = std::map<std::string, std::string>;

// What the fixture's folder holds that no archive takes: told first.
constexpr std::string_view kLeftOut =
    "  Not saved: LINK (a link)\r\n  Not saved: PIPE (not a file)\r\n"
    "  Not saved: SUB (a folder)\r\n";

// name -> bytes of an archive, every entry checked; {{"", "damaged"}} when
// it does not read.
Entries entriesOf(const std::string& archive) {
  // Three steps can end in the "damaged" answer: the directory, the start of an entry's data, and
  // the unpacking. An empty name is no name in these tests, so that answer equals none of the
  // expected maps and the comparison fails with a readable difference.
  zip::MemoryInput in(archive);
  zip::ZipDirectory directory = zip::readDirectory(in);
  if (directory.problem != zip::ZipDirectory::Problem::none) return {{"", "damaged"}};
  Entries entries;
  for (const zip::ZipEntry& entry : directory.entries) {
    std::string bytes;
    std::optional<std::uint64_t> start = zip::dataStart(in, entry, directory.centralStart);
    // The first callback gathers the unpacked pieces and returns true to ask for more. A result
    // other than done, even after some bytes have arrived, condemns the whole archive and not just
    // this entry.
    if (!start || zip::extractEntry(
                      in, entry, *start,
                      [&](std::string_view piece) {
                        bytes += piece;
                        return true;
                      },
                      [] { return false; }) != zip::ExtractResult::done) {
      return {{"", "damaged"}};
    }
    // The map is keyed by name, so a later entry of the same name would replace an earlier one
    // here.
    entries[entry.name] = bytes;
  }
  return entries;
}

// An archive of one entry, OLD.TXT.
std::string oldArchive() {
  std::string archive;
  zip::MemoryOutput out(archive);
  zip::ZipWriter writer(out, [] { return false; });
  zip::MemoryInput in("old");
  writer.addFile("OLD.TXT", zip::DosStamp{}, in);
  // The central directory of a ZIP file comes after its entries, so the archive can be read only
  // once this has run; the string must not be returned before it.
  writer.finish();
  return archive;
}

// The names are picked to go wrong if they were taken for something else: "-rf" looks like an
// option, and the third holds shell characters and a %PATH% that must stay unexpanded. The 3000
// equal bytes and the empty file cover both ends of packing. The map sorts by byte value, '-'
// before 'G' before 'a' before 'e', which is also the order of the "Adding" lines.
const Entries kAllOfMsgs = {{"-rf", "rf"},
                            {"GENERAL.MSG", std::string(3000, 'm')},
                            {"a;b & $(id) `x` %PATH%.txt", "odd"},
                            {"empty", ""}};

// Drive C: is /c on the fake host and A: is /a. The folder MSGS holds the four files of kAllOfMsgs
// plus a subfolder, a link and a special file, and the current folder is its parent, /c/RG.
class PkzipTest : public ::testing::Test {
 protected:
  PkzipTest() {
    for (const auto& [name, bytes] : kAllOfMsgs)
      host_.fs.addFile("/c/RG/MSGS/" + name, bytes);
    host_.fs.addFolder("/c/RG/MSGS/SUB");
    // A file one level down, so that a run which went into subfolders would show an extra entry.
    host_.fs.addFile("/c/RG/MSGS/SUB/DEEP.MSG");
    host_.fs.addLink("/c/RG/MSGS/LINK");
    host_.fs.addOther("/c/RG/MSGS/PIPE");
    host_.fs.cwd = "/c/RG";
  }

  // Progress lines for a run that takes all four files; tests put kLeftOut before them and a
  // failure message after them.
  const std::string added =
      "  Adding: -rf\r\n  Adding: GENERAL.MSG\r\n  Adding: a;b & $(id) `x` %PATH%.txt\r\n"
      "  Adding: empty\r\n";
  testing::FakeHost host_;
};

TEST_F(PkzipTest, AddsTheMatchingFilesLiterallyWithoutPathsOrRecursion) {
  // The quotes cover only parts of each word: "A":\BBSMSG.ZIP has to come out as /a/BBSMSG.ZIP,
  // and the unquoted *.* after the quoted folder has to stay a pattern. It also matches names
  // without a dot, such as "empty".
  EXPECT_EQ(host_.run("PKZIP.EXE -EX \"A\":\\BBSMSG.ZIP \"C:\\RG\\MSGS\"\\*.*"),
            std::string(kLeftOut) + added);
  EXPECT_EQ(host_.status, kDone);
  // The complete archive is given its name, put on the disk first; the
  // work folder is gone; no archiver was started.
  EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/BBSMSG.ZIP"}));
  EXPECT_EQ(entriesOf(host_.fs.content("/a/BBSMSG.ZIP")), kAllOfMsgs);
  ASSERT_EQ(host_.fs.flushed.size(), 1u);
  // The path flushed lies in the work folder, not at the final name, which shows that the flush
  // came before the archive was given its name.
  EXPECT_TRUE(host_.fs.flushed[0].starts_with("/a/.doscmd-")) << host_.fs.flushed[0];
}

// Only the entries are compared here, not the printed text. DOS text ends lines with these two
// characters, yet in a stored name they are ordinary bytes.
TEST_F(PkzipTest, ANameWithALineBreakIsStoredAsItIs) {
  host_.fs.addFile("/c/RG/MSGS/two\nlines", "2");
  host_.fs.addFile("/c/RG/MSGS/cr\r", "1");
  host_.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*");
  Entries expected = kAllOfMsgs;
  expected.insert({{"two\nlines", "2"}, {"cr\r", "1"}});
  EXPECT_EQ(entriesOf(host_.fs.content("/a/X.ZIP")), expected);
}

TEST_F(PkzipTest, TheArchiveName) {
  host_.run("PKZIP -EX A:\\bbsmain.zip C:\\RG\\MSGS\\-rf");
  host_.run("pkzip -ex A:\\BBSMAIN.ZIP C:\\RG\\MSGS\\GENERAL.MSG");  // the existing one, any case
  host_.run("PKZIP A:\\BACKUP C:\\RG\\MSGS\\GENERAL.MSG");           // no dot: .ZIP added
  host_.run("PKZIP \"-EX\" C:\\RG\\MSGS\\GENERAL.MSG");  // quoted: an archive, not an option
  // Three runs on A: leave two files: the second found bbsmain.zip under its upper-case spelling
  // and kept the name as it stood on the disk.
  EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/BACKUP.ZIP", "/a/bbsmain.zip"}));
  // The existing archive was updated: its entry is kept.
  EXPECT_EQ(entriesOf(host_.fs.content("/a/bbsmain.zip")),
            (Entries{{"-rf", "rf"}, {"GENERAL.MSG", std::string(3000, 'm')}}));
  // Without a drive or folder the name falls in the current folder, /c/RG, and having no dot it
  // gets .ZIP as BACKUP did.
  EXPECT_EQ(entriesOf(host_.fs.content("/c/RG/-EX.ZIP")),
            (Entries{{"GENERAL.MSG", std::string(3000, 'm')}}));
}

TEST_F(PkzipTest, TheArchiveIsNotAddedToItselfNorTwoFilesOfOneName) {
  host_.fs.addFile("/c/RG/MSGS/OLD.ZIP", oldArchive());
  host_.fs.addFile("/c/RG/GENERAL.MSG", "the other");
  host_.fs.addFile("/c/RG/general.msg", "another name");
  // The archive lies in the folder that the first pattern covers. GENERAL.MSG is met twice, and
  // the expected 3000 bytes are those of the first pattern's file, not "the other". Names that
  // differ only in case count as two, so general.msg gets its own entry.
  host_.run("PKZIP -EX C:\\RG\\MSGS\\OLD.ZIP C:\\RG\\MSGS\\*.* C:\\RG\\*.*");
  EXPECT_EQ(host_.status, kDone);
  Entries expected = kAllOfMsgs;
  expected["general.msg"] = "another name";  // a name of its own
  expected["OLD.TXT"] = "old";
  EXPECT_EQ(entriesOf(host_.fs.content("/c/RG/MSGS/OLD.ZIP")), expected);
}

TEST_F(PkzipTest, WithoutAPatternEveryFileOfTheCurrentFolder) {
  host_.fs.cwd = "/c/RG/MSGS";
  host_.run("PKZIP A:\\ALL.ZIP");
  EXPECT_EQ(entriesOf(host_.fs.content("/a/ALL.ZIP")), kAllOfMsgs);
}

// Whatever fails, the archive that was there stays as it was and the work
// folder is gone.
TEST_F(PkzipTest, AnArchiveIsReplacedOnlyByACompleteOne) {
  // The message is what follows kLeftOut, which is printed in each case, even when the work folder
  // cannot be made.
  struct Case {
    const char* what;
    std::function<void(testing::FakeHost&)> fault;
    std::string message;
    ExitStatus status;
  };
  const Case cases[] = {
      {"a break while a file is read",
       [](testing::FakeHost& h) {
         // Its second look is the one that opens it.
         h.fs.onPath = [&h, looks = 0](const std::string& path) mutable {
           // The counter lives in the closure, so it starts at 0 for the case and the signal is
           // raised once, on the second look. By then the "Adding" line for this file is due,
           // which is why it still stands before "Interrupted".
           if (path == "/c/RG/MSGS/GENERAL.MSG" && ++looks == 2) h.signal = SIGINT;
         };
       },
       "  Adding: -rf\r\n  Adding: GENERAL.MSG\r\nInterrupted - X.ZIP not made\r\n",
       kArchiverFailed},
      // Room for the local records of two files, not the third.
      {"a full disk", [](testing::FakeHost& h) { h.fs.room = 160; },
       "  Adding: -rf\r\n  Adding: GENERAL.MSG\r\n  Adding: a;b & $(id) `x` %PATH%.txt\r\n"
       "Insufficient disk space - X.ZIP not made\r\n",
       kDiskFull},
      {"no room for the work folder", [](testing::FakeHost& h) { h.fs.full = {"/a"}; },
       "Insufficient disk space - X.ZIP not made\r\n", kDiskFull},
      {"too many open files", [](testing::FakeHost& h) { h.fs.descriptorsOut = true; },
       "Too many open files - X.ZIP not made\r\n", kCannotDo},
      {"bytes the disk did not take", [](testing::FakeHost& h) { h.fs.flushFails = true; },
       added + "File creation error - X.ZIP not made\r\n", kCannotDo},
      {"a new archive that does not read back",
       [](testing::FakeHost& h) {
         // The hook waits until file 1 of the work folder exists and has been flushed. Earlier it
         // would upset the writing; this way writing succeeds and only the reading back fails.
         h.fs.onPath = [&h](const std::string& path) {
           // Its first byte changed once it is written, as a bad disk would.
           if (path.starts_with("/a/.doscmd-") && path.ends_with("/1") && h.fs.node(path) &&
               h.fs.node(path)->flushed) {
             h.fs.unreadableFiles.insert(path);
           }
         };
       },
       added + "Archive damaged - X.ZIP not made\r\n", kArchiverFailed},
  };
  for (const Case& c : cases) {
    testing::FakeHost host;
    host.fs = host_.fs;
    host.fs.addFile("/a/X.ZIP", oldArchive());
    // The fault comes after the copy and the old archive: some faults keep a reference to this
    // very host, and a full disk must not hinder the setup.
    c.fault(host);
    EXPECT_EQ(host.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"), std::string(kLeftOut) + c.message)
        << c.what;
    EXPECT_EQ(host.status, c.status) << c.what;
    // A single path below /a means that neither the work folder nor a partial archive is left; the
    // next check compares the old archive byte for byte.
    EXPECT_EQ(host.fs.pathsBelow("/a"), (Args{"/a/X.ZIP"})) << c.what;
    EXPECT_EQ(host.fs.content("/a/X.ZIP"), oldArchive()) << c.what;
  }
}

// One file that cannot be read costs only itself: the archive of the
// others is made. One that has gone meanwhile is no failure.
TEST_F(PkzipTest, AFileThatCannotBeReadIsLeftOut) {
  struct Row {
    const char* what;
    const char* pattern;
    std::function<void(testing::FakeHostFs&)> fault;
    std::string message;
    int status;
    bool made;
  };
  const std::string others =
      "  Adding: GENERAL.MSG\r\n  Adding: a;b & $(id) `x` %PATH%.txt\r\n  Adding: empty\r\n";
  // Removes the file the first time the hook sees its path. The flag is set before removeFile, so
  // a further call of the hook for that path does nothing. The closure refers to the file system
  // it is given, so it has to be installed on the row's own copy.
  auto goneWhenOpened = [](testing::FakeHostFs& fs) {
    fs.onPath = [&fs, gone = false](const std::string& path) mutable {
      if (path == "/c/RG/MSGS/-rf" && !gone) {
        gone = true;
        fs.removeFile(path);
      }
    };
  };
  // The status tells the cases apart. An unreadable or locked file gives kCannotDo even though the
  // archive of the others is made, while a vanished one leaves kDone, or kNothingToDo if it was
  // the only file. "Adding" is printed before "cannot be read" but not before "in use" or "no
  // longer there".
  const Row rows[] = {
      {"unreadable", "*.*",
       [](testing::FakeHostFs& fs) { fs.unreadableFiles = {"/c/RG/MSGS/-rf"}; },
       "  Adding: -rf\r\n  Not saved: -rf (cannot be read)\r\n" + others, kCannotDo, true},
      {"held by a writer", "*.*", [](testing::FakeHostFs& fs) { fs.locked = {"/c/RG/MSGS/-rf"}; },
       "  Not saved: -rf (in use)\r\n" + others, kCannotDo, true},
      {"gone", "*.*", goneWhenOpened, "  Not saved: -rf (no longer there)\r\n" + others, kDone,
       true},
      {"the only file, unreadable", "-rf",
       [](testing::FakeHostFs& fs) { fs.unreadableFiles = {"/c/RG/MSGS/-rf"}; },
       "  Adding: -rf\r\n  Not saved: -rf (cannot be read)\r\nNo files to add - X.ZIP not made\r\n",
       kCannotDo, false},
      {"the only file, gone", "-rf", goneWhenOpened,
       "  Not saved: -rf (no longer there)\r\nNo files to add - X.ZIP not made\r\n", kNothingToDo,
       false},
  };
  for (const Row& row : rows) {
    testing::FakeHost host;
    host.fs = host_.fs;
    row.fault(host.fs);
    // The lines about LINK, PIPE and SUB are expected only with *.*; the pattern -rf does not
    // cover them.
    const bool many = std::string_view(row.pattern) == "*.*";
    EXPECT_EQ(host.run(std::string("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\") + row.pattern),
              (many ? std::string(kLeftOut) : "") + row.message)
        << row.what;
    EXPECT_EQ(host.status, row.status) << row.what;
    EXPECT_EQ(host.fs.pathsBelow("/a"), row.made ? Args{"/a/X.ZIP"} : Args{}) << row.what;
    if (row.made) {
      Entries others = kAllOfMsgs;
      others.erase("-rf");
      EXPECT_EQ(entriesOf(host.fs.content("/a/X.ZIP")), others) << row.what;
    }
  }
}

// The folder is both present and listed as abandoned, as if an earlier run had ended halfway. A
// later run for another archive in the same place clears it away.
TEST_F(PkzipTest, AbandonedWorkBesideTheArchiveIsRemoved) {
  host_.fs.addFolder("/a/.doscmd-AAAAAA");
  host_.fs.addFile("/a/.doscmd-AAAAAA/1", "a partial archive");
  host_.fs.abandoned = {"/a/.doscmd-AAAAAA"};
  host_.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*");
  EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/X.ZIP"}));
}

// One host serves all the lines, which works because none of them makes anything: each meets the
// same disk. DIR.ZIP is a folder, so an archive cannot take that name.
TEST_F(PkzipTest, Messages) {
  host_.fs.addFolder("/a/DIR.ZIP");
  const std::tuple<const char*, const char*, int> cases[] = {
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.ARC", "No files to add - X.ZIP not made\r\n",
       kNothingToDo},
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\LINK", "No files to add - X.ZIP not made\r\n",
       kNothingToDo},
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\NOWHERE\\*.*", "Path not found\r\n", kNotFound},
      // One pattern of two that names no folder: nothing is archived.
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.* C:\\RG\\NOWHERE\\*.*", "Path not found\r\n",
       kNotFound},
      {"PKZIP -EX A:\\X.ZIP B:\\*.*", "Invalid drive specification\r\n", kBadCommandLine},
      {"PKZIP -EX B:\\X.ZIP C:\\RG\\MSGS\\*.*", "Invalid drive specification\r\n", kBadCommandLine},
      {"PKZIP -EX A:\\NOWHERE\\X.ZIP C:\\RG\\MSGS\\*.*", "Path not found\r\n", kNotFound},
      {"PKZIP -EX A:\\DIR.ZIP C:\\RG\\MSGS\\*.*", "File creation error\r\n", kCannotDo},
      {"PKZIP -EX A:\\*.ZIP C:\\RG\\MSGS\\*.*", "File creation error\r\n", kCannotDo},
      {"PKZIP -EX A: C:\\RG\\MSGS\\*.*", "File creation error\r\n", kCannotDo},
      {"PKZIP -EX", "Required parameter missing\r\n", kBadCommandLine},
      {"PKZIP -EX -D A:\\X.ZIP C:\\RG\\MSGS\\*.*", "Invalid switch - -D\r\n", kBadCommandLine},
      // A folder that cannot be read is no folder without files.
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\SEALED\\*.*", "Access denied\r\n", kCannotDo},
  };
  host_.fs.addFile("/c/RG/SEALED/MAIL.MSG");
  // This set names folders, whereas unreadableFiles in the tests above names files. The file
  // inside gives the folder something that a silent "No files to add" would hide.
  host_.fs.unreadable = {"/c/RG/SEALED"};
  for (const auto& [line, message, status] : cases) {
    EXPECT_EQ(host_.run(line), message) << line;
    EXPECT_EQ(host_.status, status) << line;
  }
  // Checked once after all the lines: no X.ZIP and no work folder came of any of them, and the
  // folder DIR.ZIP is still there.
  EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/DIR.ZIP"}));
}

}  // namespace
}  // namespace doscmd
