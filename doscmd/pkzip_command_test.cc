#include "doscmd/pkzip_command.h"

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"

namespace doscmd {
namespace {

using Args = std::vector<std::string>;

class PkzipTest : public ::testing::Test {
 protected:
  PkzipTest() {
    host_.fs.addFile("/c/RG/MSGS/GENERAL.MSG", "msg");
    host_.fs.addFile("/c/RG/MSGS/empty");
    host_.fs.addFile("/c/RG/MSGS/-rf");
    host_.fs.addFile("/c/RG/MSGS/a;b & $(id) `x` %PATH%.txt");
    host_.fs.addFolder("/c/RG/MSGS/SUB");
    host_.fs.addFile("/c/RG/MSGS/SUB/DEEP.MSG");
    host_.fs.addOther("/c/RG/MSGS/LINK");
    host_.fs.cwd = "/c/RG";
  }

  Args zipArgs(Args tail) {
    Args args = {"-q", "-9", "-j", "-nw"};
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
  }

  testing::FakeHost host_;
};

TEST_F(PkzipTest, AddsTheMatchingFilesLiterallyWithoutPathsOrRecursion) {
  EXPECT_EQ(host_.run("PKZIP.EXE -EX \"A\":\\BBSMSG.ZIP \"C:\\RG\\MSGS\"\\*.*"), "");
  ASSERT_EQ(host_.spawn.runs.size(), 1u);
  const auto& run = host_.spawn.runs[0];
  EXPECT_EQ(run.program, "/usr/bin/zip");
  EXPECT_EQ(run.args, zipArgs({"/a/BBSMSG.ZIP", "--", "/c/RG/MSGS/-rf", "/c/RG/MSGS/GENERAL.MSG",
                               "/c/RG/MSGS/a;b & $(id) `x` %PATH%.txt", "/c/RG/MSGS/empty"}));
  EXPECT_EQ(run.unset, (Args{"ZIP", "ZIPOPT"}));
}

TEST_F(PkzipTest, TheArchiveName) {
  host_.fs.addFile("/a/bbsmain.zip");
  host_.run("pkzip -ex A:\\BBSMAIN.ZIP C:\\RG\\MSGS\\GENERAL.MSG");  // the existing one, any case
  host_.run("PKZIP A:\\BACKUP C:\\RG\\MSGS\\GENERAL.MSG");           // no dot: .ZIP added
  host_.run("PKZIP \"-EX\" C:\\RG\\MSGS\\GENERAL.MSG");  // quoted: an archive, not an option
  ASSERT_EQ(host_.spawn.runs.size(), 3u);
  EXPECT_EQ(host_.spawn.runs[0].args[4], "/a/bbsmain.zip");
  EXPECT_EQ(host_.spawn.runs[1].args[4], "/a/BACKUP.ZIP");
  EXPECT_EQ(host_.spawn.runs[2].args[4], "/c/RG/-EX.ZIP");
}

TEST_F(PkzipTest, TheArchiveIsNotAddedToItselfNorTwoFilesOfOneName) {
  host_.fs.addFile("/c/RG/MSGS/OLD.ZIP");
  host_.fs.addFile("/c/RG/GENERAL.MSG");
  host_.run("PKZIP -EX C:\\RG\\MSGS\\OLD.ZIP C:\\RG\\MSGS\\*.* C:\\RG\\*.*");
  ASSERT_EQ(host_.spawn.runs.size(), 1u);
  EXPECT_EQ(host_.spawn.runs[0].args,
            zipArgs({"/c/RG/MSGS/OLD.ZIP", "--", "/c/RG/MSGS/-rf", "/c/RG/MSGS/GENERAL.MSG",
                     "/c/RG/MSGS/a;b & $(id) `x` %PATH%.txt", "/c/RG/MSGS/empty"}));
}

TEST_F(PkzipTest, WithoutAPatternEveryFileOfTheCurrentFolder) {
  host_.fs.cwd = "/c/RG/MSGS";
  host_.run("PKZIP A:\\ALL.ZIP");
  ASSERT_EQ(host_.spawn.runs.size(), 1u);
  EXPECT_EQ(host_.spawn.runs[0].args.size(), 10u);
}

TEST_F(PkzipTest, Messages) {
  host_.fs.addFolder("/a/DIR.ZIP");
  const std::pair<const char*, const char*> cases[] = {
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.ARC", "File not found\r\n"},
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\LINK", "File not found\r\n"},
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\NOWHERE\\*.*", "File not found\r\n"},
      {"PKZIP -EX A:\\X.ZIP B:\\*.*", "Invalid drive specification\r\nFile not found\r\n"},
      {"PKZIP -EX B:\\X.ZIP C:\\RG\\MSGS\\*.*", "Invalid drive specification\r\n"},
      {"PKZIP -EX A:\\NOWHERE\\X.ZIP C:\\RG\\MSGS\\*.*", "Path not found\r\n"},
      {"PKZIP -EX A:\\DIR.ZIP C:\\RG\\MSGS\\*.*", "File creation error\r\n"},
      {"PKZIP -EX A:\\*.ZIP C:\\RG\\MSGS\\*.*", "File creation error\r\n"},
      {"PKZIP -EX A: C:\\RG\\MSGS\\*.*", "File creation error\r\n"},
      {"PKZIP -EX", "Required parameter missing\r\n"},
      {"PKZIP -EX -D A:\\X.ZIP C:\\RG\\MSGS\\*.*", "Invalid switch - -D\r\n"},
  };
  for (const auto& [line, message] : cases)
    EXPECT_EQ(host_.run(line), message) << line;
  EXPECT_TRUE(host_.spawn.runs.empty());
}

TEST_F(PkzipTest, WithoutZipTheCommandIsUnknown) {
  host_.spawn.programs.erase("zip");
  EXPECT_EQ(host_.run("PKZIP.EXE -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"), "Bad command or file name\r\n");
  host_.spawn.programs["zip"] = "/usr/bin/zip";
  host_.spawn.startFails = true;
  EXPECT_EQ(host_.run("PKZIP.EXE -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"), "Bad command or file name\r\n");
}

}  // namespace
}  // namespace doscmd
