/*
 * Checks the archivers' file adapter against an in-memory host, then PKUNZIP through the
 * interpreter's command line. The fixture supplies drives with mixed-case names, a link and a
 * leftover work folder; the tests reach them by DOS paths and compare the host paths, contents and
 * errors that result. The fault cases build a separate host for each fault, so that one does not
 * leak into the next.
 */
#include "doscmd/dos_archiver_host.h"

#include <gtest/gtest.h>

#include <csignal>

#include "doscmd/fake_host.h"
#include "zip/zip_writer.h"

namespace doscmd {
namespace {

using archivers::EntryKind;
using archivers::HostError;
using testing::FakeHost;

// The stamp is the same for all entries and the stop callback never asks to stop, so equal entries
// give equal archives whenever the test runs.
std::string archiveOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string archive;
  zip::MemoryOutput out(archive);
  zip::ZipWriter writer(out, [] { return false; });
  for (const auto& [name, bytes] : entries) {
    zip::MemoryInput in(bytes);
    writer.addFile(name, zip::DosStamp{}, in);
  }
  writer.finish();
  return archive;
}

// Expects one readAt call to deliver the whole file; a short read is reported, and the bytes not
// read stay NUL.
std::string readAll(zip::InputFile& in) {
  std::string bytes(in.size(), '\0');
  EXPECT_EQ(in.readAt(0, bytes.data(), bytes.size()), bytes.size());
  return bytes;
}

// Members are built in the order declared: drives needs host, and session needs both. The
// constructor's body runs last, so the files are added after the drive map has been made.
class DosArchiverHost : public ::testing::Test {
 protected:
  DosArchiverHost() {
    host.fs.addFile("/a/BbsMsg.zip", "archive");
    host.fs.addFolder("/a/MSGS");
    host.fs.addLink("/a/LINK.ZIP");
    host.fs.addFolder("/a/.doscmd-abcdef");  // another run's work
    host.fs.addFile("/c/RG/GEN.MSG", "general");
  }
  FakeHost host;
  DriveMap drives = DriveMap::fromEnvironment(host.environment, host.fs);
  // The callback reads host.signal at the time of the call, so a test can raise a signal after the
  // session exists.
  Session session{host.fs, host.console, drives, [this] { return host.signal; }};
};

TEST_F(DosArchiverHost, FindsDosPathsByTheInterpretersRules) {
  DosArchiverFiles files(session);
  auto listed = files.list("A:\\");
  ASSERT_TRUE(listed);
  // A sorted map makes the comparison independent of the order in which the host lists its
  // entries.
  std::map<std::string, EntryKind> kinds;
  for (const archivers::FolderEntry& entry : *listed)
    kinds[entry.name] = entry.kind;
  // Work entries are not the folder's; a link is not followed.
  EXPECT_EQ(kinds, (std::map<std::string, EntryKind>{{"BbsMsg.zip", EntryKind::file},
                                                     {"LINK.ZIP", EntryKind::link},
                                                     {"MSGS", EntryKind::folder}}));
  HostError error = HostError::none;
  auto in = files.openInput("a:\\bbsmsg.ZIP", error);
  ASSERT_TRUE(in);
  EXPECT_EQ(readAll(*in), "archive");
  // ".." stops at the drive's root: no path leaves its drive.
  EXPECT_EQ(files.hostPath("A:\\..\\..\\msgs\\X.ZIP"), "/a/MSGS/X.ZIP");
  // Folder and file are both matched without regard to case: rg finds RG, and gen.msg finds
  // GEN.MSG.
  EXPECT_EQ(files.hostPath("C:\\rg\\gen.msg"), "/c/RG/GEN.MSG");
  EXPECT_TRUE(files.isFolder("C:\\RG"));
  EXPECT_TRUE(files.isFolder(""));  // the current folder
  EXPECT_FALSE(files.isFolder("A:\\LINK.ZIP"));
  EXPECT_FALSE(files.isFolder("Q:\\"));
  // The listing shows the link, but opening it is refused.
  EXPECT_FALSE(files.openInput("A:\\LINK.ZIP", error));
  EXPECT_FALSE(files.list("A:\\NONE"));
}

TEST_F(DosArchiverHost, MakesTemporariesInAWorkFolderThatGoesWithIt) {
  {
    // The inner block ends files before the last check, because its work folder goes only with the
    // object. The two outputs are declared later and so are destroyed first.
    DosArchiverFiles files(session);
    HostError error = HostError::none;
    std::string kept, dropped;
    auto out = files.createTemporary("A:\\MSGS", kept, error);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->write("new"), HostError::none);
    EXPECT_EQ(out->finish(zip::DosStamp{}, true), HostError::none);
    // The other letter case leads to the same host folder, so both temporaries lie in one work
    // folder and only the counter keeps their names apart.
    auto other = files.createTemporary("a:\\msgs", dropped, error);
    ASSERT_TRUE(other);
    EXPECT_NE(kept, dropped);
    // No command line can name a temporary.
    EXPECT_EQ(kept.find('\0'), 0u);
    EXPECT_EQ(files.move(kept, "A:\\MSGS\\NEW.ZIP", false), HostError::none);
    EXPECT_EQ(host.fs.content("/a/MSGS/NEW.ZIP"), "new");
    EXPECT_TRUE(host.fs.node("/a/MSGS/NEW.ZIP")->flushed);
    // Over a file only when asked to.
    host.fs.addFile("/a/MSGS/OLD.ZIP", "old");
    // Typed in lower case, the target still resolves to OLD.ZIP, and exists reaches the archiver
    // as accessDenied.
    EXPECT_EQ(files.move(dropped, "A:\\MSGS\\old.zip", false), HostError::accessDenied);
    EXPECT_EQ(host.fs.content("/a/MSGS/OLD.ZIP"), "old");
  }
  // The one not moved went with the work folder.
  EXPECT_EQ(host.fs.pathsBelow("/a/MSGS"),
            (std::vector<std::string>{"/a/MSGS/NEW.ZIP", "/a/MSGS/OLD.ZIP"}));
}

// A row gives the error expected from opening the archive and from making a temporary. The lock is
// on the archive alone, so a temporary can still be made; the full folder stops only the
// temporary; missing descriptors stop both.
TEST_F(DosArchiverHost, TellsTheHostsFaultsApart) {
  struct Case {
    const char* what;
    std::function<void(testing::FakeHostFs&)> fault;
    HostError open, create;
  };
  const Case cases[] = {
      {"a lock", [](testing::FakeHostFs& fs) { fs.locked = {"/a/BbsMsg.zip"}; },
       HostError::sharingViolation, HostError::none},
      {"no descriptors", [](testing::FakeHostFs& fs) { fs.descriptorsOut = true; },
       HostError::tooManyFiles, HostError::tooManyFiles},
      {"no free entry", [](testing::FakeHostFs& fs) { fs.full = {"/a"}; }, HostError::none,
       HostError::diskFull},
  };
  for (const Case& c : cases) {
    FakeHost faulty;
    faulty.fs.addFile("/a/BbsMsg.zip", "archive");
    c.fault(faulty.fs);
    DriveMap map = DriveMap::fromEnvironment(faulty.environment, faulty.fs);
    Session on{faulty.fs, faulty.console, map};
    DosArchiverFiles files(on);
    HostError error = HostError::none;
    EXPECT_EQ(files.openInput("A:\\BBSMSG.ZIP", error) != nullptr, c.open == HostError::none)
        << c.what;
    EXPECT_EQ(error, c.open) << c.what;
    // Reset because a success leaves error untouched, and the result of the open would otherwise
    // be taken for that of the create.
    error = HostError::none;
    std::string path;
    EXPECT_EQ(files.createTemporary("A:\\", path, error) != nullptr, c.create == HostError::none)
        << c.what;
    EXPECT_EQ(error, c.create) << c.what;
  }
  // An ending signal is a request to stop.
  DosArchiverFiles files(session);
  EXPECT_FALSE(files.interrupted());
  // The same files object sees the change, since interrupted asks the session anew on each call.
  host.signal = SIGINT;
  EXPECT_TRUE(files.interrupted());
}

TEST_F(DosArchiverHost, PkunzipTestsAnArchiveInProcess) {
  const std::string good = archiveOf({{"GEN.MSG", std::string(5000, 'g')}, {"MAIL.MSG", "m"}});
  std::string bad = good;
  // A local header has 30 fixed bytes, then the 7 of GEN.MSG; with no extra field the data starts
  // at 37 and this changes byte 40, its fourth. XOR with a non-zero value always alters the byte.
  bad[30 + 7 + 3] ^= 0x55;  // the first entry's data
  struct Case {
    std::string archive;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {good, 0, "No errors - BBSMSG.ZIP\r\n"},
      {bad, 5, "  Damaged: GEN.MSG\r\nArchive damaged - BBSMSG.ZIP\r\n"},
  };
  for (const Case& c : cases) {
    host.fs.addFile("/a/BBSMSG.ZIP", c.archive);
    EXPECT_EQ(host.run("PKUNZIP -T A:\\BBSMSG.ZIP"), c.output);
    EXPECT_EQ(host.status, c.status);
    // Testing writes nothing out: drive C still holds just what the fixture put there.
    EXPECT_EQ(host.fs.pathsBelow("/c"), (std::vector<std::string>{"/c/RG", "/c/RG/GEN.MSG"}));
  }
  // The unmapped drive is refused before the archiver starts, so the interpreter's own message and
  // status appear.
  EXPECT_EQ(host.run("PKUNZIP -T Q:\\BBSMSG.ZIP"), "Invalid drive specification\r\n");
  EXPECT_EQ(host.status, 1);
}

}  // namespace
}  // namespace doscmd
