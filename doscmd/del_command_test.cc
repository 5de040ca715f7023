/*
 * Runs DEL command lines on a fake host and checks the messages together with which entries
 * survive. Success prints nothing, so the removals are proved by looking at the files.
 */
#include "doscmd/del_command.h"

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"

namespace doscmd {
namespace {

// DIR.ZIP and LINK.ZIP match *.ZIP by name but not by kind, OLD.ZIP.BAK only contains the
// extension, and INNER.ZIP lies one folder deeper.
class DelTest : public ::testing::Test {
 protected:
  DelTest() {
    host_.fs.addFile("/a/BBSMSG.ZIP");
    host_.fs.addFile("/a/other.zip");
    host_.fs.addFile("/a/KEEP.TXT");
    host_.fs.addFile("/a/OLD.ZIP.BAK");
    host_.fs.addFolder("/a/DIR.ZIP");
    host_.fs.addOther("/a/LINK.ZIP");
    host_.fs.addFile("/a/SUB/INNER.ZIP");
  }
  testing::FakeHost host_;
};

TEST_F(DelTest, RemovesTheMatchingRegularFilesOnly) {
  EXPECT_EQ(host_.run("DEL \"A\":\\*.ZIP"), "");
  for (const char* gone : {"/a/BBSMSG.ZIP", "/a/other.zip"})
    EXPECT_FALSE(host_.fs.exists(gone));
  for (const char* kept :
       {"/a/KEEP.TXT", "/a/OLD.ZIP.BAK", "/a/DIR.ZIP", "/a/LINK.ZIP", "/a/SUB/INNER.ZIP"}) {
    EXPECT_TRUE(host_.fs.exists(kept)) << kept;
  }
  // The folder and the link still match the pattern, but no regular file does, so this counts as
  // nothing found.
  EXPECT_EQ(host_.run("DEL A:\\*.ZIP"), "File not found\r\n");
}

TEST_F(DelTest, OneNameIgnoringCase) {
  EXPECT_EQ(host_.run("DEL a:\\keep.txt"), "");
  EXPECT_FALSE(host_.fs.exists("/a/KEEP.TXT"));
}

TEST_F(DelTest, Messages) {
  const std::pair<const char*, const char*> cases[] = {
      {"DEL A:\\NONE.*", "File not found\r\n"},
      {"DEL A:\\LINK.ZIP", "File not found\r\n"},
      {"DEL A:\\DIR.ZIP", "File not found\r\n"},
      {"DEL A:\\SUB\\", "File not found\r\n"},
      {"DEL A:", "File not found\r\n"},
      {"DEL A:\\NOWHERE\\*.*", "Path not found\r\n"},
      {"DEL A:\\LINK.ZIP\\*.*", "Path not found\r\n"},
      {"DEL B:\\*.ZIP", "Invalid drive specification\r\n"},
      {"DEL", "Required parameter missing\r\n"},
      {"DEL A:\\KEEP.TXT A:\\OLD.ZIP.BAK", "Too many parameters\r\n"},
      {"DEL /P A:\\KEEP.TXT", "Invalid switch - /P\r\n"},
      {"DEL A:\\SUB\\*.*", "Access denied\r\n"},  // a folder that cannot be read
  };
  host_.fs.unreadable = {"/a/SUB"};
  for (const auto& [line, message] : cases)
    EXPECT_EQ(host_.run(line), message) << line;
  // Two refused lines name KEEP.TXT, so it must outlast them.
  EXPECT_TRUE(host_.fs.exists("/a/KEEP.TXT"));
}

TEST_F(DelTest, AFileThatCannotBeRemovedIsReportedEachTime) {
  host_.fs.removeFails = true;
  // One message for each of the two matching files.
  EXPECT_EQ(host_.run("DEL A:\\*.ZIP"), "Access denied\r\nAccess denied\r\n");
}

}  // namespace
}  // namespace doscmd
