/*
 * Runs MD command lines against a fake host and checks both the printed text and the tree left
 * behind. The fixture is built anew for each test, so folders made in one never reach the other.
 * Success prints nothing; a refusal prints one line.
 */
#include "doscmd/md_command.h"

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"

namespace doscmd {
namespace {

class MdTest : public ::testing::Test {
 protected:
  MdTest() {
    host_.fs.addFolder("/c/BBS");
    host_.fs.addFile("/c/BBS/FILE");
    host_.fs.addOther("/c/LINK");
    // Relative names resolve here, so "md sub" makes /c/BBS/sub.
    host_.fs.cwd = "/c/BBS";
  }
  testing::FakeHost host_;
};

TEST_F(MdTest, MakesOneFolderNamedAsGiven) {
  EXPECT_EQ(host_.run("MD \"C:\\New Dir\""), "");
  EXPECT_EQ(host_.fs.node("/c/New Dir")->kind, archset::HostKind::folder);
  EXPECT_EQ(host_.run("md sub"), "");  // relative to the current folder
  EXPECT_TRUE(host_.fs.exists("/c/BBS/sub"));
  // The trailing backslash adds no name, and Sub2 keeps its typed case though bbs resolves to BBS.
  EXPECT_EQ(host_.run("MD c:\\bbs\\Sub2\\"), "");  // the parent matched ignoring case
  EXPECT_TRUE(host_.fs.exists("/c/BBS/Sub2"));
}

TEST_F(MdTest, Messages) {
  const std::pair<const char*, const char*> cases[] = {
      {"MD C:\\BBS", "Unable to create directory\r\n"},
      {"MD C:\\bbs", "Unable to create directory\r\n"},        // exists in another case
      {"MD C:\\BBS\\file", "Unable to create directory\r\n"},  // a file of that name
      {"MD C:\\link", "Unable to create directory\r\n"},       // a link of that name
      {"MD C:\\NO\\SUCH", "Unable to create directory\r\n"},
      {"MD C:\\LINK\\X", "Unable to create directory\r\n"},
      {"MD C:\\X*", "Unable to create directory\r\n"},
      {"MD C:\\", "Unable to create directory\r\n"},
      {"MD A:", "Unable to create directory\r\n"},
      {"MD A::X", "Unable to create directory\r\n"},
      {"MD B:\\X", "Invalid drive specification\r\n"},
      {"MD", "Required parameter missing\r\n"},
      {"MD X Y", "Too many parameters\r\n"},
  };
  // The lines share one host, so a folder made wrongly by one stays for the checks below.
  for (const auto& [line, message] : cases)
    EXPECT_EQ(host_.run(line), message) << line;
  EXPECT_TRUE(host_.fs.pathsBelow("/a").empty());
  // Still BBS, BBS/FILE and LINK.
  EXPECT_EQ(host_.fs.pathsBelow("/c").size(), 3u);
}

}  // namespace
}  // namespace doscmd
