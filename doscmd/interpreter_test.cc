#include "doscmd/interpreter.h"

#include <csignal>

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"

namespace doscmd {
namespace {

TEST(Interpreter, CommandWordsIgnoreCase) {
  testing::FakeHost host;
  host.fs.addFile("/c/X.TXT", "x");
  host.fs.cwd = "/c";
  EXPECT_EQ(host.run("copy x.txt a:"), "        1 File(s) copied\r\n");
  EXPECT_EQ(host.run("Md a:\\dir"), "");
  EXPECT_EQ(host.run("dEl a:\\x.txt"), "");
  EXPECT_EQ(host.fs.pathsBelow("/a"), std::vector<std::string>{"/a/dir"});
  host.fs.addFile("/a/B.ZIP", testing::zipArchiveOf({}));
  EXPECT_EQ(host.run("pkzip -ex a:\\b.zip c:\\*.*"), "  Adding: X.TXT\r\n");
  EXPECT_EQ(host.run("pkzip.exe -ex a:\\b.zip c:\\*.*"), "  Adding: X.TXT\r\n");
  EXPECT_EQ(host.run("PKUNZIP.EXE -t a:\\b.zip"), "No errors - B.ZIP\r\n");
  host.fs.removeFile("/c/X.TXT");
  EXPECT_EQ(host.run("Pkunzip a:\\b.zip"), "  Extracting: X.TXT\r\n");
  EXPECT_EQ(host.fs.content("/c/X.TXT"), "x");
  host.fs.removeFile("/c/X.TXT");
  EXPECT_EQ(host.run("PKUNZIP.EXE a:\\b.zip"), "  Extracting: X.TXT\r\n");
  EXPECT_EQ(host.fs.content("/c/X.TXT"), "x");
}

TEST(Interpreter, NothingElseIsACommand) {
  testing::FakeHost host;
  for (const char* line : {"FORMAT A:", "ARCHSET.EXE /B", "PKZIP.COM A:\\X", "C:\\PKZIP.EXE", "DIR",
                           "DEL&FORMAT", "\"\""}) {
    EXPECT_EQ(host.run(line), "Bad command or file name\r\n") << line;
  }
  EXPECT_EQ(host.run(""), "");
  EXPECT_EQ(host.run(" \t "), "");
  // No byte chains a second command.
  host.fs.addFile("/a/KEEP");
  EXPECT_EQ(host.run("DEL A:\\NONE & DEL A:\\KEEP"), "Too many parameters\r\n");
  EXPECT_EQ(host.run("DEL A:\\NONE;DEL"), "File not found\r\n");
  EXPECT_TRUE(host.fs.exists("/a/KEEP"));
}

// A failed command waits for a key on a terminal, a break included: the
// caller goes on after a break, and clears the screen. Signals that end the
// caller too wait for nobody.
TEST(Interpreter, AFailureIsSeenBeforeTheCallerGoesOn) {
  struct Row {
    int signal;
    bool terminal;
    int keyWaits;
  };
  for (const Row& row : {Row{0, true, 1}, Row{SIGINT, true, 1}, Row{SIGTERM, true, 0},
                         Row{SIGHUP, true, 0}, Row{SIGQUIT, true, 1}, Row{SIGINT, false, 0}}) {
    testing::FakeHost host;
    host.fs.addFile("/c/MSG.TXT", "m");
    host.console.terminal = row.terminal;
    // The signal comes while the file is read; without one, the disk is
    // full.
    host.fs.onPath = [&](const std::string& path) {
      if (path == "/c/MSG.TXT") host.signal = row.signal;
    };
    if (row.signal == 0) host.fs.room = 0;
    std::string shown = host.run("PKZIP A:\\BBSMSG.ZIP C:\\*.*");
    EXPECT_EQ(host.console.keyWaits, row.keyWaits) << row.signal << row.terminal;
    EXPECT_EQ(shown.ends_with("Press any key to continue . . .\r\n"), row.keyWaits == 1)
        << row.signal;
    EXPECT_NE(host.status, kDone) << row.signal;
  }
}

// A guarded drive whose medium is not in: each command that names it does
// nothing, there or elsewhere.
TEST(Interpreter, ACommandNamingADriveNotReadyDoesNothing) {
  testing::FakeHost host;
  host.environment.push_back("DOSDRIVE_A_MOUNT=required");  // the fake mounts nothing
  host.fs.addFile("/a/OLD.ZIP");
  host.fs.addFile("/c/RG/RGARCH.CFG");
  host.fs.cwd = "/c/RG";
  for (const char* line : {"DEL A:\\*.ZIP", "del \"a\":*.*", "MD A:\\NEW", "COPY RGARCH.CFG A:",
                           "COPY A:\\OLD.ZIP C:\\RG", "PKZIP.EXE -EX A:\\BBSMSG.ZIP C:\\RG\\*.*",
                           "PKUNZIP.EXE A:\\OLD.ZIP C:\\RG"}) {
    EXPECT_EQ(host.run(line), "Drive not ready\r\n") << line;
    EXPECT_EQ(host.status, kCannotDo) << line;
  }
  EXPECT_EQ(host.fs.pathsBelow("/a"), std::vector<std::string>{"/a/OLD.ZIP"});
  EXPECT_EQ(host.fs.pathsBelow("/c/RG"), std::vector<std::string>{"/c/RG/RGARCH.CFG"});
  // Other drives and unknown commands are as ever.
  EXPECT_EQ(host.run("MD C:\\RG\\DATA"), "");
  EXPECT_EQ(host.run("FORMAT A:"), "Bad command or file name\r\n");
}

}  // namespace
}  // namespace doscmd
