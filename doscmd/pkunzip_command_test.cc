#include "doscmd/pkunzip_command.h"

#include <signal.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"
#include "doscmd/zip_bytes_for_test.h"

namespace doscmd {
namespace {

using Args = std::vector<std::string>;

// Drive A: holds the archive; unzip, faked, makes what a hostile archive
// can make in the folder it is given: files, a link, a folder.
class PkunzipTest : public ::testing::Test {
 protected:
  PkunzipTest() {
    host_.fs.addFile("/a/BBSMSG.ZIP",
                     testing::zipBytes(testing::zipEntries({"GENERAL.MSG", "two", "evil", "sub"})));
    host_.fs.addFolder("/c/RG/MSGS");
    host_.fs.cwd = "/a";
    host_.spawn.onRun = [this](const archset::HostRun& run) {
      const std::string& work = run.args.at(5);
      host_.fs.addFile(work + "/GENERAL.MSG", "new general");
      host_.fs.addFile(work + "/two", "new two");
      host_.fs.addOther(work + "/evil");
      host_.fs.addFolder(work + "/sub");
      host_.fs.addFile(work + "/sub/deep", "deep");
    };
  }

  testing::FakeHost host_;
};

TEST_F(PkunzipTest, OnlyRegularFilesReachTheTarget) {
  EXPECT_EQ(host_.run("PKUNZIP.EXE BBSMSG.ZIP \"C:\\RG\\MSGS\""),
            "  Skipping: evil\r\n  Skipping: sub\r\n  Extracting: GENERAL.MSG\r\n"
            "  Extracting: two\r\n");
  ASSERT_EQ(host_.spawn.runs.size(), 1u);
  const auto& run = host_.spawn.runs[0];
  EXPECT_EQ(run.program, "/usr/bin/unzip");
  // Into an empty folder: unzip works beside it, and the work takes its
  // place whole.
  EXPECT_EQ(run.args,
            (Args{"-q", "-^", "-j", "-o", "-d", "/c/RG/.doscmd-000001", "--", "/a/BBSMSG.ZIP"}));
  EXPECT_EQ(host_.fs.replacements, 1);
  EXPECT_EQ(run.unset, (Args{"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"}));
  EXPECT_FALSE(run.input);  // nothing to read: unzip can never be answered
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
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG");
  ASSERT_EQ(host_.spawn.runs.size(), 1u);
  EXPECT_EQ(host_.spawn.runs[0].args.at(5), "/c/.doscmd-000001");
  EXPECT_EQ(host_.fs.replacements, 1);
  EXPECT_EQ(host_.status, kDone);
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG"),
            (Args{"/c/RG/DATA", "/c/RG/GENERAL.MSG", "/c/RG/MSGS", "/c/RG/MSGS/GENERAL.MSG",
                  "/c/RG/two"}));
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/GENERAL.MSG"), "restored before");
  EXPECT_EQ(host_.fs.content("/c/RG/GENERAL.MSG"), "new general");
}

TEST_F(PkunzipTest, IntoAFolderThatHoldsFilesOrIsADriveOrMountedEachFileIsMovedIn) {
  host_.fs.addFolder("/c/RG/DATA");
  host_.fs.addFolder("/c/RG/EMPTY");
  host_.fs.addFile("/c/RG/DATA/OTHER.DAT", "kept");
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\DATA");
  host_.run("PKUNZIP BBSMSG.ZIP C:\\");
  host_.fs.onOneFileSystem = false;
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\EMPTY");
  ASSERT_EQ(host_.spawn.runs.size(), 3u);
  EXPECT_EQ(host_.spawn.runs[0].args.at(5), "/c/RG/DATA/.doscmd-000001");
  EXPECT_EQ(host_.spawn.runs[1].args.at(5), "/c/.doscmd-000002");
  EXPECT_EQ(host_.spawn.runs[2].args.at(5), "/c/RG/EMPTY/.doscmd-000003");
  EXPECT_EQ(host_.fs.replacements, 0);
  EXPECT_EQ(host_.fs.content("/c/RG/DATA/OTHER.DAT"), "kept");
  for (const char* folder : {"/c/RG/DATA", "/c", "/c/RG/EMPTY"})
    EXPECT_EQ(host_.fs.content(std::string(folder) + "/two"), "new two") << folder;
}

TEST_F(PkunzipTest, AnEmptyFolderInAFolderThatTakesNoWorkGetsItsFilesMovedIn) {
  host_.fs.addFolder("/c/RG/NEW");
  host_.fs.unwritable = {"/c/RG"};
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\NEW");
  ASSERT_EQ(host_.spawn.runs.size(), 1u);
  EXPECT_EQ(host_.spawn.runs[0].args.at(5), "/c/RG/NEW/.doscmd-000001");
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/NEW"), (Args{"/c/RG/NEW/GENERAL.MSG", "/c/RG/NEW/two"}));
  EXPECT_EQ(host_.status, kDone);
}

TEST_F(PkunzipTest, WithoutAFolderIntoTheCurrentOne) {
  host_.fs.cwd = "/c/RG/MSGS";
  host_.run("PKUNZIP A:\\BBSMSG");  // .ZIP added
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/GENERAL.MSG"), "new general");
}

TEST_F(PkunzipTest, TheArchiveNameIsEscapedFromUnzipsWildcards) {
  host_.fs.addFile("/a/X[1] y.zip", host_.fs.content("/a/BBSMSG.ZIP"));
  host_.run("PKUNZIP \"X[1] y.ZIP\" C:\\RG\\MSGS");
  ASSERT_EQ(host_.spawn.runs.size(), 1u);
  EXPECT_EQ(host_.spawn.runs[0].args.back(), "/a/X[[]1] y.zip");
  EXPECT_EQ(escapeUnzipWildcards("a\\b]c[*?"), "a\\\\b]c[[][*][?]");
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
  EXPECT_TRUE(host_.spawn.runs.empty());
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

TEST_F(PkunzipTest, WithoutUnzipTheCommandIsUnknownAndNothingIsLeftBehind) {
  host_.spawn.programs.erase("unzip");
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"), "Bad command or file name\r\n");
  host_.spawn.programs["unzip"] = "/usr/bin/unzip";
  host_.spawn.startFails = true;
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"), "Bad command or file name\r\n");
  EXPECT_TRUE(host_.fs.pathsBelow("/c/RG/MSGS").empty());
}

TEST_F(PkunzipTest, AWorkFolderOnAFullDiskIsInsufficientDiskSpace) {
  host_.fs.addFile("/c/RG/MSGS/OLD.MSG", "old");  // so that the work goes inside
  host_.fs.full = {"/c/RG/MSGS"};
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "Insufficient disk space - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(host_.status, kDiskFull);
  EXPECT_TRUE(host_.spawn.runs.empty());
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS"), (Args{"/c/RG/MSGS/OLD.MSG"}));
}

TEST_F(PkunzipTest, AnUnzipThatCannotStartForWantOfDescriptorsIsTooManyOpenFiles) {
  host_.spawn.startFails = true;
  host_.spawn.startError = EMFILE;
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "Too many open files - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(host_.status, kCannotDo);
  EXPECT_TRUE(host_.fs.pathsBelow("/c/RG/MSGS").empty());
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG"), (Args{"/c/RG/MSGS"}));
}

struct UnzipCase {
  archset::HostRunEnd end;
  const char* output;  // what unzip wrote
  const char* message;
  ExitStatus status;
};

// Whatever ends unzip badly, nothing of the archive replaces or adds
// anything, and one line says why.
TEST_F(PkunzipTest, AnArchiveIsRestoredWholeOrNotAtAll) {
  using How = archset::HostRunEnd::How;
  const UnzipCase cases[] = {
      {{How::ended, 2},
       "bad CRC",
       "Archive damaged - BBSMSG.ZIP not extracted\r\n",
       kArchiverFailed},
      {{How::ended, 3}, "", "Archive damaged - BBSMSG.ZIP not extracted\r\n", kArchiverFailed},
      {{How::ended, 9}, "", "Archive damaged - BBSMSG.ZIP not extracted\r\n", kArchiverFailed},
      {{How::ended, 51}, "", "Archive damaged - BBSMSG.ZIP not extracted\r\n", kArchiverFailed},
      {{How::ended, 50},
       "disk full?",
       "Insufficient disk space - BBSMSG.ZIP not extracted\r\n",
       kDiskFull},
      {{How::ended, 80}, "", "Interrupted - BBSMSG.ZIP not extracted\r\n", kArchiverFailed},
      {{How::bySignal, 9}, "", "Interrupted - BBSMSG.ZIP not extracted\r\n", kArchiverFailed},
      {{How::ended, 82},
       "",
       "Archive has entries that cannot be extracted - BBSMSG.ZIP not extracted\r\n",
       kArchiverFailed},
      {{How::ended, 1},
       "   skipping: two   unable to get password\n",
       "Archive has entries that cannot be extracted - BBSMSG.ZIP not extracted\r\n",
       kArchiverFailed},
      {{How::ended, 5}, "", "Insufficient memory - BBSMSG.ZIP not extracted\r\n", kArchiverFailed},
      {{How::ended, 11}, "", "Archiver failed - BBSMSG.ZIP not extracted\r\n", kArchiverFailed},
  };
  host_.fs.addFile("/c/RG/MSGS/two", "old two");
  host_.console.answers = {"A"};
  for (const UnzipCase& c : cases) {
    host_.spawn.end = c.end;
    host_.spawn.output = c.output;
    host_.console.terminal = true;
    int waits = host_.console.keyWaits;
    EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
              std::string(c.message) + "Press any key to continue . . .\r\n")
        << c.end.code;
    EXPECT_EQ(host_.status, c.status) << c.end.code;
    EXPECT_EQ(host_.console.keyWaits, waits + 1);
    EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS"), (Args{"/c/RG/MSGS/two"})) << c.end.code;
    EXPECT_EQ(host_.fs.content("/c/RG/MSGS/two"), "old two");
  }
  // Without a terminal there is nobody to wait for.
  host_.console.terminal = false;
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "Archiver failed - BBSMSG.ZIP not extracted\r\n");
  // A warning alone (backslashes read as folder separators) lost nothing.
  host_.spawn.end = {How::ended, 1};
  host_.spawn.output = "warning:  x\\y appears to use backslashes as path separators\n";
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS");
  EXPECT_EQ(host_.status, kDone);
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/two"), "new two");
  // A skipped entry is seen however much unzip wrote before it, and
  // wherever the pieces of its output break.
  host_.fs.addFile("/c/RG/MSGS/two", "old two");
  host_.spawn.output = std::string(3 << 20, ' ') + "\n   skipping: two   unable to get password\n";
  host_.spawn.outputPiece = 7;
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "Archive has entries that cannot be extracted - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/two"), "old two");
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
  host_.fs.addFile("/a/CASE.ZIP", testing::zipBytes(testing::zipEntries(names)));
  host_.spawn.onRun = [&](const archset::HostRun& run) {
    for (const std::string& name : names)
      host_.fs.addFile(run.args.at(5) + "/" + name, "new " + name);
  };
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
  host_.fs.addFile("/a/BBSMSG.ZIP", testing::zipBytes({testing::zipEntry("GENERAL.MSG"),
                                                       testing::zipEntry("SECRET\x1b.DAT", true)}));
  host_.console.terminal = true;
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "SECRET?.DAT is encrypted - BBSMSG.ZIP not extracted\r\n"
            "Press any key to continue . . .\r\n");
  EXPECT_EQ(host_.status, kArchiverFailed);
  EXPECT_TRUE(host_.spawn.runs.empty());  // unzip never gets to ask for a password
  EXPECT_TRUE(host_.fs.pathsBelow("/c/RG/MSGS").empty());
  // Not a ZIP archive at all: damaged, and unzip does not run either.
  host_.fs.addFile("/a/BBSMSG.ZIP", "zip bytes");
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "Archive damaged - BBSMSG.ZIP not extracted\r\nPress any key to continue . . .\r\n");
  EXPECT_TRUE(host_.spawn.runs.empty());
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
    host_.fs.addFile("/a/BBSMSG.ZIP",
                     testing::zipBytes({testing::zipEntry("GENERAL.MSG", false, c.uid, c.gid),
                                        testing::zipEntry("two")}));
    host_.spawn.onRun = [this](const archset::HostRun& run) {
      host_.fs.addFile(run.args.at(5) + "/GENERAL.MSG", "new general");
      host_.fs.addFile(run.args.at(5) + "/two", "new two");
    };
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
  host_.spawn.onRun = [this, make = host_.spawn.onRun](const archset::HostRun& run) {
    make(run);
    host_.signal = SIGINT;
  };
  EXPECT_EQ(host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS"),
            "Interrupted - BBSMSG.ZIP not extracted\r\n");
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS"), (Args{"/c/RG/MSGS/two"}));
  EXPECT_EQ(host_.status, kArchiverFailed);
}

TEST_F(PkunzipTest, TheTargetIsReadOnceAndAbandonedWorkIsRemoved) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i)
    names.push_back(std::string("F").append(std::to_string(i)));
  host_.fs.addFile("/a/BBSMSG.ZIP", testing::zipBytes(testing::zipEntries(names)));
  host_.spawn.onRun = [this](const archset::HostRun& run) {
    for (int i = 0; i < 200; ++i)
      host_.fs.addFile(run.args.at(5) + "/F" + std::to_string(i), "x");
  };
  for (int i = 0; i < 100; ++i)
    host_.fs.addFile("/c/RG/MSGS/f" + std::to_string(i * 2), "old");
  host_.fs.addFolder("/c/RG/MSGS/.doscmd-zzzzzz");
  host_.fs.addFile("/c/RG/MSGS/.doscmd-zzzzzz/partial", "half");
  host_.fs.addFile("/c/RG/MSGS/.doscmd-yyyyyy", "in use by another run");
  host_.fs.abandoned = {"/c/RG/MSGS/.doscmd-zzzzzz"};
  host_.console.answers = {"N"};
  host_.fs.listings = 0;
  host_.run("PKUNZIP BBSMSG.ZIP C:\\RG\\MSGS");
  EXPECT_EQ(host_.fs.listings, 2);  // the target and the work folder, once each
  EXPECT_FALSE(host_.fs.exists("/c/RG/MSGS/.doscmd-zzzzzz"));
  EXPECT_TRUE(host_.fs.exists("/c/RG/MSGS/.doscmd-yyyyyy"));
  EXPECT_EQ(host_.fs.pathsBelow("/c/RG/MSGS").size(), 201u);  // 100 new, 100 kept, the busy one
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/f2"), "old");
  EXPECT_EQ(host_.fs.content("/c/RG/MSGS/F1"), "x");
}

}  // namespace
}  // namespace doscmd

namespace doscmd {
namespace {

struct NameCase {
  std::vector<std::string> listed;  // the archive's entries
  std::vector<std::string> made;    // what unzip made of them
  std::string message;              // "" when it is restored
  bool unzipRuns;
};

// Every file comes back under the name it has in the archive, byte for
// byte, or nothing of the archive does, and the message names the entry.
TEST(PkunzipNames, EachNameComesBackExactlyOrTheArchiveIsRefused) {
  const NameCase cases[] = {
      {{"a\x01"
        "b",
        "a\nb", "ab", "d\x1b[31mX", "M\x81LLER.DAT"},
       {"a\x01"
        "b",
        "a\nb", "ab", "d\x1b[31mX", "M\x81LLER.DAT"},
       "",
       true},
      {{"DIR/", "DIR/x", "y"}, {"x", "y"}, "", true},  // folders are left out
      // unzip changed names: the entries it lost are named.
      {{"a\x01"
        "b",
        "ab"},
       {"ab"},
       "File creation error - a?b\r\nFile creation error - N.ZIP not extracted\r\n",
       true},
      {{"d\x1b[31mX"},
       {"d[31mX"},
       "File creation error - d[31mX\r\nFile creation error - N.ZIP not extracted\r\n",
       true},
      // Names this host cannot make, or two entries for one file: unzip
      // never runs.
      {{"ok", "x/.."},
       {},
       "File creation error - ..\r\nFile creation error - N.ZIP not extracted\r\n",
       false},
      {{"ok", std::string("nul\0l", 5)},
       {},
       "File creation error - nul?l\r\nFile creation error - N.ZIP not extracted\r\n",
       false},
      {{"ok", ".doscmd-abcdef"},
       {},
       "File creation error - .doscmd-abcdef\r\nFile creation error - N.ZIP not extracted\r\n",
       false},
      {{"A/same", "B/same"},
       {},
       "File creation error - same\r\nFile creation error - N.ZIP not extracted\r\n",
       false},
      {{std::string(256, 'n')},
       {},
       "File creation error - " + std::string(256, 'n') +
           "\r\nFile creation error - N.ZIP not extracted\r\n",
       false},
  };
  for (const NameCase& c : cases) {
    testing::FakeHost host;
    host.fs.addFile("/a/N.ZIP", testing::zipBytes(testing::zipEntries(c.listed)));
    host.fs.addFolder("/c/T");
    host.fs.addFile("/c/T/old", "old");
    host.spawn.onRun = [&](const archset::HostRun& run) {
      for (const std::string& name : c.made)
        host.fs.addFile(run.args.at(5) + "/" + name, "new " + name);
    };
    std::string output = host.run("PKUNZIP A:\\N.ZIP C:\\T");
    const std::string& first = c.listed.front();
    EXPECT_EQ(host.spawn.runs.size(), c.unzipRuns ? 1u : 0u) << first;
    if (!c.message.empty()) {
      EXPECT_EQ(output, c.message) << first;
      EXPECT_EQ(host.status, kCannotDo) << first;
      EXPECT_EQ(host.fs.pathsBelow("/c/T"), (Args{"/c/T/old"})) << first;
      continue;
    }
    EXPECT_EQ(host.status, kDone) << output;
    for (const std::string& name : c.made)
      EXPECT_EQ(host.fs.content("/c/T/" + name), "new " + name) << output;
    EXPECT_EQ(host.fs.pathsBelow("/c/T").size(), c.made.size() + 1);
  }
}

}  // namespace
}  // namespace doscmd
