/*
 * Runs COPY command lines through a fake host and checks both the text printed and the files left
 * behind. One fixture supplies the starting tree, and each test then reads contents, the
 * executable mark or the copy and listing counters to prove what the text alone cannot. The
 * closing test checks the count line by itself.
 */
#include "doscmd/copy_command.h"

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"

namespace doscmd {
namespace {

constexpr char kOne[] = "        1 File(s) copied\r\n";
constexpr char kNone[] = "        0 File(s) copied\r\n";

// The current folder is /c/RG, so names without a path resolve there. B.TXT and a.txt differ in
// case on purpose: byte order puts B (0x42) before a (0x61), while an order that ignores case
// would reverse them. LINK.TXT matches *.TXT too but is no regular file, so that pattern yields
// two files.
class CopyTest : public ::testing::Test {
 protected:
  CopyTest() {
    host_.fs.addFile("/c/RG/archset", "program", true);
    host_.fs.addFile("/c/RG/rgarch.cfg", "config");
    host_.fs.addFile("/c/RG/B.TXT", "bee");
    host_.fs.addFile("/c/RG/a.txt", "ay");
    host_.fs.addOther("/c/RG/LINK.TXT");
    host_.fs.addFolder("/c/RG/DATA");
    host_.fs.cwd = "/c/RG";
  }
  testing::FakeHost host_;
};

// The executable host file archset answers to ARCHSET.EXE, yet the copy is named archset and keeps
// its executable mark. The size of 2 proves that no further entry, such as one under the typed
// name, was made.
TEST_F(CopyTest, TheProgramAndTheConfigurationToABareDriveKeepTheirHostNames) {
  EXPECT_EQ(host_.run("COPY ARCHSET.EXE \"A\":"), kOne);
  EXPECT_EQ(host_.run("COPY RGARCH.CFG \"A\":"), kOne);
  EXPECT_EQ(host_.fs.content("/a/archset"), "program");
  EXPECT_TRUE(host_.fs.node("/a/archset")->executable);
  EXPECT_EQ(host_.fs.content("/a/rgarch.cfg"), "config");
  EXPECT_EQ(host_.fs.pathsBelow("/a").size(), 2u);
}

TEST_F(CopyTest, IntoAFolderAFileOfTheSameNameInAnyCaseIsReplaced) {
  host_.fs.addFile("/c/RG/DATA/RGARCH.CFG", "old");
  EXPECT_EQ(host_.run("COPY RGARCH.CFG \"C:\\RG\\DATA\""), kOne);
  EXPECT_EQ(host_.fs.content("/c/RG/DATA/RGARCH.CFG"), "config");
  EXPECT_FALSE(host_.fs.exists("/c/RG/DATA/rgarch.cfg"));
  // The trailing backslash makes the target a folder, and the new file takes the host's spelling
  // a.txt, not the typed A.TXT.
  EXPECT_EQ(host_.run("COPY A.TXT C:\\RG\\DATA\\"), kOne);
  EXPECT_EQ(host_.fs.content("/c/RG/DATA/a.txt"), "ay");
}

TEST_F(CopyTest, OntoAFileName) {
  EXPECT_EQ(host_.run("COPY rgarch.cfg A:\\Backup.Cfg"), kOne);  // created as given
  EXPECT_EQ(host_.fs.content("/a/Backup.Cfg"), "config");
  EXPECT_EQ(host_.run("COPY a.txt A:\\BACKUP.CFG"), kOne);  // the existing one replaced
  EXPECT_EQ(host_.fs.content("/a/Backup.Cfg"), "ay");
  EXPECT_FALSE(host_.fs.exists("/a/BACKUP.CFG"));
}

TEST_F(CopyTest, APatternIntoAFolderCopiesEachAndOntoAFileJoinsThem) {
  EXPECT_EQ(host_.run("COPY *.TXT A:\\"), "        2 File(s) copied\r\n");
  EXPECT_EQ(host_.fs.content("/a/B.TXT"), "bee");
  EXPECT_EQ(host_.fs.content("/a/a.txt"), "ay");
  // ALL.TXT is no existing folder, so both sources go into one file and the count is 1, not 2.
  EXPECT_EQ(host_.run("COPY *.TXT A:\\ALL.TXT"), kOne);
  EXPECT_EQ(host_.fs.content("/a/ALL.TXT"), "beeay");  // in name order, byte by byte
}

TEST_F(CopyTest, ManyFilesIntoAFolderReadItOnce) {
  for (int i = 0; i < 100; ++i)
    host_.fs.addFile("/c/RG/MSGS/M" + std::to_string(i) + ".MSG", "m");
  host_.fs.addFolder("/a/MSGS");
  host_.fs.addFile("/a/MSGS/m7.msg", "old");  // replaced under its own name
  // The counter runs over the host's whole life, so only the difference belongs to this command.
  // Listing the target again for each file would cost at least 100 listings against the 3 allowed.
  int before = host_.fs.listings;
  EXPECT_EQ(host_.run("COPY C:\\RG\\MSGS\\*.* A:\\MSGS"), "      100 File(s) copied\r\n");
  EXPECT_LE(host_.fs.listings - before, 3);
  EXPECT_EQ(host_.fs.content("/a/MSGS/m7.msg"), "m");
  EXPECT_FALSE(host_.fs.exists("/a/MSGS/M7.MSG"));
  // M7.MSG went into the existing m7.msg; a second entry beside it would make 101.
  EXPECT_EQ(host_.fs.pathsBelow("/a/MSGS").size(), 100u);
  // The folder cannot be read: nothing is copied into it.
  host_.fs.unreadable = {"/a/MSGS"};
  EXPECT_EQ(host_.run("COPY C:\\RG\\MSGS\\*.* A:\\MSGS"),
            "Access denied\r\n        0 File(s) copied\r\n");
}

TEST_F(CopyTest, AFileIsNeverCopiedOntoItself) {
  // Without a target, or with a bare C:, the copy would go to the current folder, where the source
  // already is. The last line would join B.TXT and a.txt into a.txt, itself a source, so the whole
  // command is refused with one message.
  const char* lines[] = {"COPY RGARCH.CFG",
                         "COPY RGARCH.CFG C:", "COPY rgarch.cfg C:\\RG\\RGARCH.CFG",
                         "COPY *.TXT C:\\RG\\A.TXT"};
  for (const char* line : lines) {
    EXPECT_EQ(host_.run(line), std::string("File cannot be copied onto itself\r\n") + kNone)
        << line;
  }
  // The two paths differ but lead to the same file, so comparing paths would not catch this case.
  host_.fs.addHardLink("/c/RG/a.txt", "/a/SAME.TXT");
  EXPECT_EQ(host_.run("COPY A.TXT A:\\SAME.TXT"),
            std::string("File cannot be copied onto itself\r\n") + kNone);
  EXPECT_TRUE(host_.fs.copies.empty());
  EXPECT_EQ(host_.fs.content("/c/RG/a.txt"), "ay");
}

TEST_F(CopyTest, Messages) {
  // The cases share one host, which works because none of them changes a file. Errors in the
  // command line itself (drive, parameters, switch) print no count, while those met in finding or
  // creating files end with a count of 0.
  const std::pair<const char*, std::string> cases[] = {
      {"COPY NONE.TXT A:", std::string("File not found\r\n") + kNone},
      {"COPY LINK.TXT A:", std::string("File not found\r\n") + kNone},
      {"COPY DATA A:", std::string("File not found\r\n") + kNone},
      {"COPY C:\\NOWHERE\\X A:", std::string("File not found\r\n") + kNone},
      {"COPY A.TXT A:\\NOWHERE\\X", std::string("Path not found\r\n") + kNone},
      {"COPY A.TXT A:\\NOWHERE\\", std::string("Path not found\r\n") + kNone},
      {"COPY A.TXT A:\\*.BAK", std::string("File creation error\r\n") + kNone},
      {"COPY A.TXT C:\\RG\\LINK.TXT", std::string("File creation error\r\n") + kNone},
      {"COPY A.TXT A::X", std::string("File creation error\r\n") + kNone},
      {"COPY A.TXT B:", "Invalid drive specification\r\n"},
      {"COPY B:X A:", "Invalid drive specification\r\n"},
      {"COPY", "Required parameter missing\r\n"},
      {"COPY A.TXT A: C:", "Too many parameters\r\n"},
      {"COPY /B A.TXT A:", "Invalid switch - /B\r\n"},
  };
  for (const auto& [line, message] : cases)
    EXPECT_EQ(host_.run(line), message) << line;
  EXPECT_TRUE(host_.fs.copies.empty());
  EXPECT_EQ(host_.fs.node("/c/RG/LINK.TXT")->kind, archset::HostKind::other);
}

TEST_F(CopyTest, AFailedCopyIsNotCounted) {
  host_.fs.failCopiesWith = archset::HostResult::noSpace;
  // Both matching files are tried although the first fails, hence two messages but a single count
  // line.
  EXPECT_EQ(host_.run("COPY *.TXT A:"),
            std::string("Insufficient disk space\r\nInsufficient disk space\r\n") + kNone);
  host_.fs.failCopiesWith = archset::HostResult::failed;
  EXPECT_EQ(host_.run("COPY A.TXT A:"), std::string("File creation error\r\n") + kNone);
  host_.fs.failCopiesWith = archset::HostResult::noDescriptors;
  EXPECT_EQ(host_.run("COPY A.TXT A:"), std::string("Too many open files\r\n") + kNone);
  EXPECT_EQ(host_.status, kCannotDo);
}

// The number is padded on the left to nine columns: 12 gets seven spaces and 123456789 gets none.
// The line end is not part of the result.
TEST(FilesCopied, TheCountTakesNineColumns) {
  EXPECT_EQ(filesCopied(0), "        0 File(s) copied");
  EXPECT_EQ(filesCopied(12), "       12 File(s) copied");
  EXPECT_EQ(filesCopied(123456789), "123456789 File(s) copied");
}

}  // namespace
}  // namespace doscmd
