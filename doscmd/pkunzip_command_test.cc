#include "doscmd/pkunzip_command.h"

#include <signal.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"
#include "doscmd/local_time.h"
#include "zip/zip_fixture_for_test.h"

namespace doscmd {
namespace {

using Args = std::vector<std::string>;

constexpr std::uint16_t kMadeOnUnix = 0x0314, kMadeOnDos = 0x0014;

// A file entry as a Unix host's archiver makes it: its name as bytes, its
// mode kept.
zip::RawEntry unixEntry(std::string name, const std::string& content,
                        std::uint32_t mode = 0100644) {
  zip::RawEntry entry = zip::deflatedEntry(std::move(name), content);
  entry.madeBy = kMadeOnUnix;
  entry.externalAttributes = mode << 16;
  return entry;
}

std::string archiveOf(const std::vector<zip::RawEntry>& entries) {
  return zip::layOut(entries).bytes;
}

// Files of these names, each holding "new " and its name.
std::string archiveOfNames(const std::vector<std::string>& names) {
  std::vector<zip::RawEntry> entries;
  for (const std::string& name : names)
    entries.push_back(unixEntry(name, "new " + name));
  return archiveOf(entries);
}

// Drive A: holds an archive of what a hostile archive can hold: files, a
// link, a folder without its "/".
std::string boardArchive() {
  return archiveOf({unixEntry("GENERAL.MSG", "new general"), unixEntry("two", "new two"),
                    unixEntry("evil", "/etc/passwd", 0120777), unixEntry("sub", "", 040755)});
}

class PkunzipTest : public ::testing::Test {
 protected:
  PkunzipTest() {
    host_.fs.addFile("/a/BBSMSG.ZIP", boardArchive());
    host_.fs.addFolder("/c/RG/MSGS");
    host_.fs.cwd = "/a";
  }
  // A restore starts no program.

  // Records where each file named `name` was made.
  void watchWhereMade(const std::string& name) {
    host_.fs.onPath = [this, name](const std::string& path) {
      if (path.ends_with("/" + name) && path.find("/.doscmd-") != std::string::npos &&
          std::find(made_.begin(), made_.end(), path) == made_.end()) {
        made_.push_back(path);
      }
    };
  }

  testing::FakeHost host_;
  std::vector<std::string> made_;
};

TEST_F(PkunzipTest, OnlyRegularFilesReachTheTarget) {
  watchWhereMade("two");
  EXPECT_EQ(host_.run("PKUNZIP.EXE BBSMSG.ZIP \"C:\\RG\\MSGS\""),
            "  Skipping: evil\r\n  Skipping: sub\r\n  Extracting: GENERAL.MSG\r\n"
            "  Extracting: two\r\n");
  // Into an empty folder: the files are extracted beside it, and the work
  // takes its place whole.
  EXPECT_EQ(made_, (Args{"/c/RG/.doscmd-000001/two"}));
  EXPECT_EQ(host_.fs.replacements, 1);
  EXPECT_EQ(host_.status, kDone);
  // The private folder and whatever was not moved out of it are gone.
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS"), (Args{"/c/RG/MSGS/GENERAL.MSG", "/c/RG/MSGS/two"}));
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/two"), "new two");
}

// A board's main folder on a new disk holds its other folders only: it is
// taken whole too, and keeps them.
TEST_F(PkunzipTest, AFolderOfFoldersOnlyIsReplacedWholeWithItsFolders) {
  host_.fs.addFile("/c/RG/MSGS/GENERAL.MSG", "restored before");
  host_.fs.addFolder("/c/RG/DATA");
  watchWhereMade("two");
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG");
  EXPECT_EQ(made_, (Args{"/c/.doscmd-000001/two"}));
  EXPECT_EQ(host_.fs.replacements, 1);
  EXPECT_EQ(host_.status, kDone);
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG"), (Args{"/c/RG/DATA", "/c/RG/GENERAL.MSG", "/c/RG/MSGS",
                                                "/c/RG/MSGS/GENERAL.MSG", "/c/RG/two"}));
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/GENERAL.MSG"), "restored before");
  EXPECT_EQ(host_.fs.content("/c/RG/GENERAL.MSG"), "new general");
}

TEST_F(PkunzipTest, IntoAFolderThatHoldsFilesOrIsADriveOrMountedEachFileIsMovedIn) {
  host_.fs.addFolder("/c/RG/DATA");
  host_.fs.addFolder("/c/RG/EMPTY");
  host_.fs.addFile("/c/RG/DATA/OTHER.DAT", "kept");
  watchWhereMade("two");
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\DATA");
  host_.run("PKUNZIP BBSMSG.ZIP C:\\");
  host_.fs.onOneFileSystem = false;
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\EMPTY");
  EXPECT_EQ(made_, (Args{"/c/RG/DATA/.doscmd-000001/two", "/c/.doscmd-000002/two",
                         "/c/RG/EMPTY/.doscmd-000003/two"}));
  EXPECT_EQ(host_.fs.replacements, 0);
  EXPECT_EQ(host_.fs.content("/c/RG/DATA/OTHER.DAT"), "kept");
  for (const char* folder : {"/c/RG/DATA", "/c", "/c/RG/EMPTY"})
    EXPECT_EQ(host_.fs.content(std::string(folder) + "/two"), "new two") << folder;
}

TEST_F(PkunzipTest, AnEmptyFolderInAFolderThatTakesNoWorkGetsItsFilesMovedIn) {
  host_.fs.addFolder("/c/RG/NEW");
  host_.fs.unwritable = {"/c/RG"};
  watchWhereMade("two");
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\NEW");
  EXPECT_EQ(made_, (Args{"/c/RG/NEW/.doscmd-000001/two"}));
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/NEW"), (Args{"/c/RG/NEW/GENERAL.MSG", "/c/RG/NEW/two"}));
  EXPECT_EQ(host_.status, kDone);
}

TEST_F(PkunzipTest, WithoutAFolderIntoTheCurrentOne) {
  host_.fs.cwd = "/c/RG/MSGS";
  host_.run("PKUNZIP A:\\BBSMSG");  // .ZIP added
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/GENERAL.MSG"), "new general");
}

TEST_F(PkunzipTest, AnArchiveNameWithWildcardBytesIsTakenAsItIs) {
  host_.fs.addFile("/a/X[1] y.zip", host_.fs.content("/a/BBSMSG.ZIP"));
  host_.fs.addFile("/a/X1 y.zip", "not this one");
  host_.run("PKUNZIP \"X[1] y.ZIP\" C:\\RG\\MSGS");
  EXPECT_EQ(host_.status, kDone);
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/two"), "new two");
}

struct AskCase {
  std::deque<std::string> answers;
  const char* general;  // GENERAL.MSG afterwards
  const char* two;      // two afterwards
  int questions;
};

TEST_F(PkunzipTest, AFileThatExistsIsAskedAbout) {
  const AskCase cases[] = {
      {{"y", "n"}, "new general", "old two", 2},
      {{"n", " Y"}, "old general", "new two", 2},
      {{"A"}, "new general", "new two", 1},
      {{"a"}, "new general", "new two", 1},
      {{"N"}, "old general", "old two", 1},
      {{}, "old general", "old two", 1},  // the end of the input: none
      {{"x", "", "y", "y"}, "new general", "new two", 4},
  };
  for (const AskCase& c : cases) {
    host_.fs.addFile("/c/RG/MSGS/general.msg", "old general");  // another case: the same file
    host_.fs.addFile("/c/RG/MSGS/two", "old two");
    host_.console.answers = c.answers;
    std::string output = host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS");
    EXPECT_EQ(host_.fs.content("/c/RG/MSGS/general.msg"), c.general);
    EXPECT_EQ(host_.fs.content("/c/RG/MSGS/two"), c.two);
    EXPECT_FALSE(host_.fs.exists("/c/RG/MSGS/GENERAL.MSG"));  // the host name is kept
    std::size_t asked = 0;
    for (std::size_t at = 0;
         (at = output.find("? [y]es, [n]o, [A]ll, [N]one: ", at)) != std::string::npos; ++at) {
      ++asked;
    }
    EXPECT_EQ(asked, static_cast<std::size_t>(c.questions)) << output;
  }
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS").size(), 2u);
}

TEST_F(PkunzipTest, Messages) {
  host_.fs.addFolder("/a/DIR.ZIP");
  host_.fs.addOther("/a/LINK.ZIP");
  host_.fs.addOther("/c/RG/LINK");
  host_.fs.addFile("/c/RG/FILE");
  const std::pair<const char*, const char*> cases[] = {
      {"PKUNZIP NONE.ZIP C:\\RG\\MSGS", "File not found\r\n"},
      {"PKUNZIP DIR.ZIP C:\\RG\\MSGS", "File not found\r\n"},
      {"PKUNZIP LINK.ZIP C:\\RG\\MSGS", "File not found\r\n"},
      {"PKUNZIP *.ZIP C:\\RG\\MSGS", "File not found\r\n"},
      {"PKUNZIP A:\\NOWHERE\\X.ZIP C:\\RG\\MSGS", "Path not found\r\n"},
      {"PKUNZIP BBSMSG.ZIP C:\\RG\\NOWHERE", "Path not found\r\n"},
      {"PKUNZIP BBSMSG.ZIP C:\\RG\\LINK", "Path not found\r\n"},
      {"PKUNZIP BBSMSG.ZIP C:\\RG\\FILE", "Path not found\r\n"},
      {"PKUNZIP BBSMSG.ZIP B:\\", "Invalid drive specification\r\n"},
      {"PKUNZIP B:BBSMSG.ZIP C:\\", "Invalid drive specification\r\n"},
      {"PKUNZIP", "Required parameter missing\r\n"},
      {"PKUNZIP BBSMSG.ZIP C:\\RG C:\\", "Too many parameters\r\n"},
      {"PKUNZIP -o BBSMSG.ZIP C:\\RG", "Invalid switch - -o\r\n"},
      {"PKUNZIP BBSMSG.ZIP -X", "Invalid switch - -X\r\n"},
      {"PKUNZIP BBSMSG.ZIP C:\\RG -X", "Invalid switch - -X\r\n"},
      {"PKUNZIP BBSMSG.ZIP C:\\RG\\SEALED", "Access denied - BBSMSG.ZIP not extracted\r\n"},
  };
  host_.fs.addFolder("/c/RG/SEALED");
  host_.fs.unreadable = {"/c/RG/SEALED"};
  for (const auto& [line, message] : cases)
    EXPECT_EQ(host_.run(line), message) << line;
  EXPECT_EQ(host_.fs.privateFolders, 0);
}

TEST_F(PkunzipTest, AnEntryInTheWayIsReportedAndLeftAlone) {
  host_.fs.addFolder("/c/RG/MSGS/TWO");
  host_.fs.addOther("/c/RG/MSGS/general.msg");
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "File creation error - GENERAL.MSG\r\n  Skipping: evil\r\n  Skipping: sub\r\n"
            "File creation error - two\r\nFile creation error - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(host_.status, kCannotDo);
  EXPECT_EQ(host_.fs.node("/c/RG/MSGS/general.msg")->kind, archset::HostKind::other);
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS").size(), 2u);
  // One file in the way keeps the others out too: the archive is restored
  // whole or not at all.
  host_.fs.removeTree("/c/RG/MSGS/general.msg");
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS");
  EXPECT_EQ(host_.status, kCannotDo);
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS"), (Args{"/c/RG/MSGS/TWO"}));
}

TEST_F(PkunzipTest, AWorkFolderOnAFullDiskIsInsufficientDiskSpace) {
  host_.fs.addFile("/c/RG/MSGS/OLD.MSG", "old");  // so that the work goes inside
  host_.fs.full = {"/c/RG/MSGS"};
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "Insufficient disk space - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(host_.status, kDiskFull);
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS"), (Args{"/c/RG/MSGS/OLD.MSG"}));
}

struct FailureCase {
  const char* what;
  std::function<void(testing::FakeHost&)> prepare;
  const char* message;
  ExitStatus status;
};

// Whatever stops the extraction, nothing of the archive replaces or adds
// anything, and one line says why.
TEST_F(PkunzipTest, AnArchiveIsRestoredWholeOrNotAtAll) {
  auto archiveWith = [](zip::RawEntry broken) {
    return [broken](testing::FakeHost& host) {
      host.fs.addFile("/a/BBSMSG.ZIP",
                      archiveOf({unixEntry("GENERAL.MSG", "new general"), broken}));
    };
  };
  zip::RawEntry badCrc = unixEntry("two", "new two");
  badCrc.crc ^= 1;
  zip::RawEntry longer = unixEntry("two", "new two");
  longer.size = 3;  // it unpacks to more than it says
  zip::RawEntry bzip2 = unixEntry("two", "new two");
  bzip2.method = 12;
  const std::string board = boardArchive();
  const FailureCase cases[] = {
      {"a wrong CRC", archiveWith(badCrc), "Archive damaged - BBSMSG.ZIP not extracted\r\n",
       kArchiverFailed},
      {"more than declared", archiveWith(longer), "Archive damaged - BBSMSG.ZIP not extracted\r\n",
       kArchiverFailed},
      {"cut short",
       [&](testing::FakeHost& host) {
         host.fs.addFile("/a/BBSMSG.ZIP", board.substr(0, board.size() - 10));
       },
       "Archive damaged - BBSMSG.ZIP not extracted\r\n", kArchiverFailed},
      {"an unknown method", archiveWith(bzip2),
       "  Cannot be extracted: two\r\nArchive has entries that cannot be extracted - BBSMSG.ZIP "
       "not extracted\r\n",
       kArchiverFailed},
      {"a full disk", [](testing::FakeHost& host) { host.fs.room = 5; },
       "Insufficient disk space - BBSMSG.ZIP not extracted\r\n", kDiskFull},
      {"too few descriptors", [](testing::FakeHost& host) { host.fs.descriptorsOut = true; },
       "Too many open files - BBSMSG.ZIP not extracted\r\n", kCannotDo},
      {"a locked archive", [](testing::FakeHost& host) { host.fs.locked = {"/a/BBSMSG.ZIP"}; },
       "Sharing violation - BBSMSG.ZIP not extracted\r\n", kCannotDo},
      {"a break", [](testing::FakeHost& host) { host.signal = SIGINT; },
       "Interrupted - BBSMSG.ZIP not extracted\r\n", kArchiverFailed},
  };
  for (const FailureCase& c : cases) {
    testing::FakeHost host;
    host.fs.addFile("/a/BBSMSG.ZIP", board);
    host.fs.addFile("/c/RG/MSGS/two", "old two");
    host.fs.cwd = "/a";
    host.console.answers = {"A"};
    host.console.terminal = true;
    c.prepare(host);
    EXPECT_EQ(host.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
              std::string(c.message) + "Press any key to continue . . .\r\n")
        << c.what;
    EXPECT_EQ(host.status, c.status) << c.what;
    EXPECT_EQ(host.console.keyWaits, 1) << c.what;
    EXPECT_EQ(host.fs.pathsBelow("/c/RG/MSGS"), (Args{"/c/RG/MSGS/two"})) << c.what;
    EXPECT_EQ(host.fs.content("/c/RG/MSGS/two"), "old two") << c.what;
  }
  // Without a terminal there is nobody to wait for.
  host_.fs.addFile("/a/BBSMSG.ZIP", "zip bytes");
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "Archive damaged - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(host_.console.keyWaits, 0);
}

struct ModeCase {
  std::uint16_t madeBy;
  std::uint32_t attributes;
  std::uint32_t mode;  // the file's afterwards
};

// A Unix host's mode comes back without its set-id bits; otherwise the
// file has the permissions any new file gets, less its write bits when it
// was read-only. Its time is the exact one the archive keeps, else its DOS
// time read as local time.
TEST_F(PkunzipTest, EachFileGetsItsModeAndTime) {
  const ModeCase cases[] = {
      {kMadeOnUnix, 0100644u << 16, 0644},
      {kMadeOnUnix, 0104755u << 16, 0755},
      {kMadeOnUnix, 0106777u << 16, 0777},
      {kMadeOnUnix, 0100444u << 16, 0444},
      {kMadeOnUnix, 0100600u << 16, 0600},
      {kMadeOnDos, 0x20, 0640},
      {kMadeOnDos, 0x21, 0440},
  };
  host_.fs.madeMode = 0640;
  for (const ModeCase& c : cases) {
    zip::RawEntry exact = unixEntry("EXACT.DAT", "exact");
    zip::RawEntry dos = unixEntry("DOS.DAT", "dos");
    for (zip::RawEntry* entry : {&exact, &dos}) {
      entry->madeBy = c.madeBy;
      entry->externalAttributes = c.attributes;
      entry->time = 0x6000;  // 12:00:00
      entry->date = 0x5a21;  // 2025-01-01
    }
    exact.centralExtra = std::string("UT\x05\x00\x01", 5) + std::string("\x10\x32\x54\x76", 4);
    host_.fs.addFile("/a/MODE.ZIP", archiveOf({exact, dos}));
    host_.fs.removeTree("/c/RG/MSGS");
    host_.fs.addFolder("/c/RG/MSGS");
    host_.run("PKUNZIP MODE.ZIP C:\\RG\\MSGS");
    ASSERT_EQ(host_.status, kDone) << std::oct << c.attributes;
    for (const char* name : {"/c/RG/MSGS/EXACT.DAT", "/c/RG/MSGS/DOS.DAT"}) {
      const testing::FakeNode* file = host_.fs.node(name);
      ASSERT_TRUE(file);
      EXPECT_EQ(file->mode, c.mode) << name << " " << std::oct << c.attributes;
    }
    EXPECT_EQ(host_.fs.node("/c/RG/MSGS/EXACT.DAT")->modified, 0x76543210);
    EXPECT_EQ(host_.fs.node("/c/RG/MSGS/DOS.DAT")->modified,
              archset::secondsOfLocal(zip::DosStamp{0x6000, 0x5a21}));
  }
}

TEST_F(PkunzipTest, AReplacedFileIsReplacedOnlyOnceTheNewOneIsOnTheDisk) {
  host_.fs.addFile("/c/RG/MSGS/two", "old two");
  host_.console.answers = {"A"};
  host_.fs.flushFails = true;
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "  Skipping: evil\r\n  Skipping: sub\r\nreplace two? [y]es, [n]o, [A]ll, [N]one: "
            "File creation error - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS"), (Args{"/c/RG/MSGS/two"}));
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/two"), "old two");
  host_.fs.flushFails = false;
  host_.console.answers = {"A"};
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS");
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/two"), "new two");
  // Only the file that replaces another waits for the disk.
  EXPECT_EQ(host_.fs.flushed, Args{"/c/RG/MSGS/.doscmd-000002/two"});
  // Nothing replaced, nothing to wait for.
  host_.fs.removeTree("/c/RG/MSGS/two");
  host_.fs.removeTree("/c/RG/MSGS/GENERAL.MSG");
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS");
  EXPECT_EQ(host_.fs.flushed.size(), 1u);
}

struct CaseCase {
  std::vector<std::string> before;  // the target's files, each holding "old"
  std::deque<std::string> answers;
  std::vector<std::string> questions;  // the names asked about, in order
};

// Names that differ in case only each come back as themselves, into an
// empty folder and over files that are there; only files that were there
// before are asked about, and a file of another spelling is taken for the
// archive's only when the archive has no other spelling of that name.
TEST_F(PkunzipTest, NamesThatDifferInCaseOnlyComeBackAsThemselves) {
  const std::vector<std::string> names = {"A.DAT", "A.dat", "a.dat"};
  host_.fs.addFile("/a/CASE.ZIP", archiveOfNames(names));
  const CaseCase cases[] = {
      {{}, {}, {}},
      {{"A.DAT", "A.dat", "a.dat"}, {"A"}, {"A.DAT"}},
      {{"A.DAT", "A.dat", "a.dat"}, {"y", "y", "y"}, {"A.DAT", "A.dat", "a.dat"}},
      {{"a.dat"}, {"y"}, {"a.dat"}},
      {{"a.DAT"}, {}, {}},  // another spelling: the archive's three are new beside it
  };
  for (const CaseCase& c : cases) {
    host_.fs.removeTree("/c/RG/MSGS");
    host_.fs.addFolder("/c/RG/MSGS");
    for (const std::string& name : c.before)
      host_.fs.addFile("/c/RG/MSGS/" + name, "old");
    host_.console.answers = c.answers;
    std::string output = host_.run("PKUNZIP CASE.ZIP C:\\RG\\MSGS");
    std::vector<std::string> asked;
    for (std::size_t at = 0; (at = output.find("replace ", at)) != std::string::npos; ++at)
      asked.push_back(output.substr(at + 8, output.find('?', at) - at - 8));
    EXPECT_EQ(asked, c.questions) << output;
    EXPECT_EQ(host_.status, kDone) << output;
    for (const std::string& name : names)
      EXPECT_EQ(host_.fs.content("/c/RG/MSGS/" + name), "new " + name) << output;
    EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS").size(),
              c.before.size() == 1 && c.before[0] == "a.DAT" ? 4u : 3u);
  }
}

TEST_F(PkunzipTest, AnEncryptedEntryIsNamedAndNothingIsExtracted) {
  zip::RawEntry secret = zip::storedEntry("SECRET\x1b.DAT", "secret");
  secret.flags = zip::kEncrypted;
  host_.fs.addFile("/a/BBSMSG.ZIP", archiveOf({unixEntry("GENERAL.MSG", "general"), secret}));
  host_.console.terminal = true;
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "SECRET?.DAT is encrypted - BBSMSG.ZIP not extracted\r\n"
            "Press any key to continue . . .\r\n");
  EXPECT_EQ(host_.status, kArchiverFailed);
  EXPECT_TRUE(host_.fs.pathsBelow("/c/RG/MSGS").empty());
  // Not a ZIP archive at all: damaged.
  host_.fs.addFile("/a/BBSMSG.ZIP", "zip bytes");
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "Archive damaged - BBSMSG.ZIP not extracted\r\nPress any key to continue . . .\r\n");
}

// One file that cannot be replaced when the files move in: those moved
// already go back, the files they replaced with them.
TEST_F(PkunzipTest, AReplacementThatFailsAtTheMovePutsEverythingBack) {
  for (const char* fixed : {"/c/RG/MSGS/GENERAL.MSG", "/c/RG/MSGS/two"}) {
    host_.fs.addFile("/c/RG/MSGS/GENERAL.MSG", "old general");
    host_.fs.addFile("/c/RG/MSGS/two", "old two");
    host_.fs.addFile("/c/RG/MSGS/KEPT", "kept");
    host_.fs.fixed = {fixed};
    host_.console.answers = {"A"};
    const std::string name = std::string(fixed).substr(11);
    EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
              "replace GENERAL.MSG? [y]es, [n]o, [A]ll, [N]one:   Skipping: evil\r\n"
              "  Skipping: sub\r\nFile creation error - " +
                  name + "\r\nFile creation error - BBSMSG.ZIP not extracted\r\n");
    EXPECT_EQ(host_.status, kCannotDo);
    EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS"),
              (Args{"/c/RG/MSGS/GENERAL.MSG", "/c/RG/MSGS/KEPT", "/c/RG/MSGS/two"}));
    EXPECT_EQ(host_.fs.content("/c/RG/MSGS/GENERAL.MSG"), "old general") << fixed;
    EXPECT_EQ(host_.fs.content("/c/RG/MSGS/two"), "old two") << fixed;
  }
  // A new file that cannot move in takes the replaced ones back too.
  host_.fs.removeTree("/c/RG/MSGS/two");
  host_.fs.fixed = {"/c/RG/MSGS/two"};
  host_.console.answers = {"A"};
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS");
  EXPECT_EQ(host_.status, kCannotDo);
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/GENERAL.MSG"), "old general");
  EXPECT_FALSE(host_.fs.exists("/c/RG/MSGS/two"));
  // A file that cannot go back either is named.
  host_.fs.fixed.clear();
  host_.fs.addFile("/c/RG/MSGS/two", "old two");
  host_.fs.movesLeft = 1;
  host_.console.answers = {"A"};
  EXPECT_TRUE(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS")
                  .ends_with("File creation error - two\r\nFile creation error - BBSMSG.ZIP not "
                             "extracted\r\nCannot put back GENERAL.MSG\r\n"));
  EXPECT_EQ(host_.status, kCannotDo);
}

struct OwnerCase {
  bool asRoot;
  std::uint32_t uid, gid;          // stored in the archive
  std::uint32_t wantUid, wantGid;  // the file's afterwards
};

// Run as root, a file gets the owner and group the archive holds, each
// when the host knows it; otherwise it is the user's, as made.
TEST_F(PkunzipTest, RunAsRootEachFileGetsTheOwnerTheArchiveHolds) {
  const OwnerCase cases[] = {
      {true, 65534, 65534, 65534, 65534},
      {true, 4242, 65534, 0, 65534},  // no such user
      {true, 65534, 4242, 65534, 0},  // no such group
      {false, 65534, 65534, 0, 0},
  };
  host_.fs.users = {0, 65534};
  host_.fs.groups = {0, 65534};
  for (const OwnerCase& c : cases) {
    host_.fs.removeTree("/c/RG/MSGS");
    host_.fs.addFolder("/c/RG/MSGS");
    host_.fs.asRoot = c.asRoot;
    zip::RawEntry owned = unixEntry("GENERAL.MSG", "new general");
    owned.centralExtra = std::string("ux\x0b\x00\x01\x04", 6);
    zip::put32(owned.centralExtra, c.uid);
    owned.centralExtra += '\x04';
    zip::put32(owned.centralExtra, c.gid);
    host_.fs.addFile("/a/BBSMSG.ZIP", archiveOf({owned, unixEntry("two", "new two")}));
    host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS");
    ASSERT_EQ(host_.status, kDone);
    const testing::FakeNode* file = host_.fs.node("/c/RG/MSGS/GENERAL.MSG");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->uid, c.wantUid) << c.uid << " " << c.asRoot;
    EXPECT_EQ(file->gid, c.wantGid) << c.gid << " " << c.asRoot;
    EXPECT_EQ(host_.fs.node("/c/RG/MSGS/two")->uid, 0u);  // the archive holds no owner
  }
}

TEST_F(PkunzipTest, ABreakDuringTheQuestionsMovesNothing) {
  host_.fs.addFile("/c/RG/MSGS/two", "old two");
  host_.console.answers = {};
  // The break arrives while the question waits: the read ends with it.
  host_.console.onReadLine = [this] { host_.signal = SIGINT; };
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "  Skipping: evil\r\n  Skipping: sub\r\nreplace two? [y]es, [n]o, [A]ll, [N]one: "
            "Interrupted - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS"), (Args{"/c/RG/MSGS/two"}));
  EXPECT_EQ(host_.status, kArchiverFailed);
}

TEST_F(PkunzipTest, TheTargetIsReadOnceAndAbandonedWorkIsRemoved) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i)
    names.push_back(std::string("F").append(std::to_string(i)));
  host_.fs.addFile("/a/BBSMSG.ZIP", archiveOfNames(names));
  for (int i = 0; i < 100; ++i)
    host_.fs.addFile("/c/RG/MSGS/f" + std::to_string(i * 2), "old");
  host_.fs.addFolder("/c/RG/MSGS/.doscmd-zzzzzz");
  host_.fs.addFile("/c/RG/MSGS/.doscmd-zzzzzz/partial", "half");
  host_.fs.addFile("/c/RG/MSGS/.doscmd-yyyyyy", "in use by another run");
  host_.fs.abandoned = {"/c/RG/MSGS/.doscmd-zzzzzz"};
  host_.console.answers = {"N"};
  host_.fs.listings = 0;
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS");
  EXPECT_EQ(host_.fs.listings, 1);  // the target, once
  EXPECT_FALSE(host_.fs.exists("/c/RG/MSGS/.doscmd-zzzzzz"));
  EXPECT_TRUE(host_.fs.exists("/c/RG/MSGS/.doscmd-yyyyyy"));
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS").size(), 201u);  // 100 new, 100 kept, the busy one
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/f2"), "old");
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/F1"), "new F1");
}

}  // namespace
}  // namespace doscmd

namespace doscmd {
namespace {

struct NameCase {
  std::vector<zip::RawEntry> listed;  // the archive's entries
  std::vector<std::string> made;      // the files restored, each holding "new ENTRY"
  std::string message;                // "" when it is restored
};

zip::RawEntry entryMadeBy(std::uint16_t madeBy, std::string name, std::uint16_t flags = 0) {
  zip::RawEntry entry = zip::storedEntry(name, "new " + name);
  entry.madeBy = madeBy;
  entry.flags = flags;
  return entry;
}
zip::RawEntry onUnix(std::string name) {
  return entryMadeBy(kMadeOnUnix, std::move(name));
}
zip::RawEntry onDos(std::string name) {
  return entryMadeBy(kMadeOnDos, std::move(name));
}

// Every file comes back under the name it has in the archive, byte for
// byte, or nothing of the archive does, and the message names the entry.
// A name without the UTF-8 flag from a DOS host is code page 437.
TEST(PkunzipNames, EachNameComesBackExactlyOrTheArchiveIsRefused) {
  const std::string refused = "\r\nFile creation error - N.ZIP not extracted\r\n";
  const NameCase cases[] = {
      {{onUnix("a\x01"
               "b"),
        onUnix("a\nb"), onUnix("ab"), onUnix("d\x1b[31mX"), onUnix("M\x81LLER.DAT")},
       {"a\x01"
        "b",
        "a\nb", "ab", "d\x1b[31mX", "M\x81LLER.DAT"},
       ""},
      {{onUnix("DIR/"), onUnix("DIR/x"), onUnix("y")}, {"x", "y"}, ""},  // folders are left out
      {{onDos("M\x81LLER.DAT"), onDos("\x8e\x99\x9a\xe1.TXT"), onDos("MSGS\\GENERAL.MSG")},
       {"M\xc3\xbcLLER.DAT", "\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f.TXT", "GENERAL.MSG"},
       ""},
      {{entryMadeBy(kMadeOnDos, "caf\xc3\xa9", zip::kUtf8Name)}, {"caf\xc3\xa9"}, ""},
      // Names this host cannot make, or two entries for one file.
      {{onUnix("ok"), onUnix("x/..")}, {}, "File creation error - .." + refused},
      {{onUnix("ok"), onUnix(std::string("nul\0l", 5))},
       {},
       "File creation error - nul?l" + refused},
      {{onUnix("ok"), onUnix(".doscmd-abcdef")},
       {},
       "File creation error - .doscmd-abcdef" + refused},
      {{onUnix("A/same"), onUnix("B/same")}, {}, "File creation error - same" + refused},
      {{onDos("A\\same"), onUnix("same")}, {}, "File creation error - same" + refused},
      {{onUnix(std::string(256, 'n'))},
       {},
       "File creation error - " + std::string(256, 'n') + refused},
  };
  for (const NameCase& c : cases) {
    testing::FakeHost host;
    host.fs.addFile("/a/N.ZIP", archiveOf(c.listed));
    host.fs.addFolder("/c/T");
    host.fs.addFile("/c/T/old", "old");
    std::string output = host.run("PKUNZIP A:\\N.ZIP C:\\T");
    const std::string& first = c.listed.front().name;
    if (!c.message.empty()) {
      EXPECT_EQ(output, c.message) << first;
      EXPECT_EQ(host.status, kCannotDo) << first;
      EXPECT_EQ(host.fs.pathsBelow("/c/T"), (Args{"/c/T/old"})) << first;
      continue;
    }
    EXPECT_EQ(host.status, kDone) << output;
    std::vector<std::string> contents;
    for (const zip::RawEntry& entry : c.listed) {
      if (!entry.name.ends_with('/')) contents.push_back("new " + entry.name);
    }
    for (std::size_t i = 0; i < c.made.size(); ++i)
      EXPECT_EQ(host.fs.content("/c/T/" + c.made[i]), contents.at(i)) << output;
    EXPECT_EQ(host.fs.pathsBelow("/c/T").size(), c.made.size() + 1);
  }
}

}  // namespace
}  // namespace doscmd
