#include "doscmd/drive_map.h"

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"

namespace doscmd {
namespace {

using testing::FakeHostFs;

class DriveMapTest : public ::testing::Test {
 protected:
  DriveMapTest() {
    fs_.addFolder("/media/floppy");
    fs_.addFolder("/srv/bbs/RG");
    fs_.addFile("/srv/file");
  }

  DriveMap map(std::vector<std::string> environment) {
    return DriveMap::fromEnvironment(environment, fs_);
  }

  FakeHostFs fs_;
};

TEST_F(DriveMapTest, LettersComeFromTheEnvironment) {
  fs_.cwd = "/";
  DriveMap drives =
      map({"PATH=/bin", "DOSDRIVE_A=/media/floppy", "DOSDRIVE_c=/srv/bbs", "DOSDRIVE_A=/srv",
           "DOSDRIVE_D=/srv/missing", "DOSDRIVE_E=/srv/file", "DOSDRIVE_F=", "DOSDRIVE_GH=/srv",
           "DOSDRIVE_1=/srv", "XDOSDRIVE_H=/srv", "dosdrive_I=/srv"});
  ASSERT_NE(drives.drive('A'), nullptr);
  EXPECT_EQ(drives.drive('a')->root, "/media/floppy");  // the first entry of a letter counts
  ASSERT_NE(drives.drive('C'), nullptr);
  EXPECT_EQ(drives.drive('C')->root, "/srv/bbs");
  for (char letter : {'B', 'D', 'E', 'F', 'G', 'H', 'I'}) {
    EXPECT_EQ(drives.drive(letter), nullptr) << letter;
  }
}

TEST_F(DriveMapTest, TheCurrentDriveHoldsTheCurrentFolder) {
  fs_.cwd = "/srv/bbs/RG";
  DriveMap drives = map({"DOSDRIVE_A=/media/floppy", "DOSDRIVE_C=/srv/bbs"});
  ASSERT_NE(drives.current(), nullptr);
  EXPECT_EQ(drives.current()->letter, 'C');
  EXPECT_EQ(drives.current()->current, (std::vector<std::string>{"RG"}));
  EXPECT_TRUE(drives.drive('A')->current.empty());
}

TEST_F(DriveMapTest, NestedDrivesPickTheInnermostAndPrefixesAreNoFolders) {
  fs_.addFolder("/srv/bbs2");
  fs_.cwd = "/srv/bbs/RG";
  DriveMap drives = map({"DOSDRIVE_D=/srv", "DOSDRIVE_C=/srv/bbs", "DOSDRIVE_E=/srv/bbs/RG"});
  EXPECT_EQ(drives.current()->letter, 'E');
  EXPECT_TRUE(drives.current()->current.empty());
  fs_.cwd = "/srv/bbs2";
  drives = map({"DOSDRIVE_C=/srv/bbs"});
  EXPECT_EQ(drives.current()->letter, 0);  // /srv/bbs2 is not inside /srv/bbs
}

TEST_F(DriveMapTest, ARootDriveHoldsEverything) {
  fs_.cwd = "/srv/bbs/RG";
  DriveMap drives = map({"DOSDRIVE_C=/"});
  EXPECT_EQ(drives.current()->letter, 'C');
  EXPECT_EQ(drives.current()->current, (std::vector<std::string>{"srv", "bbs", "RG"}));
  EXPECT_EQ(joinHostPath("/", drives.current()->current), "/srv/bbs/RG");
}

TEST_F(DriveMapTest, OutsideEveryDriveTheCurrentFolderIsAStandInRoot) {
  fs_.cwd = "/srv";
  DriveMap drives = map({"DOSDRIVE_A=/media/floppy"});
  ASSERT_NE(drives.current(), nullptr);
  EXPECT_EQ(drives.current()->letter, 0);
  EXPECT_EQ(drives.current()->root, "/srv");
  EXPECT_TRUE(drives.current()->current.empty());

  fs_.cwd = std::nullopt;
  EXPECT_EQ(map({"DOSDRIVE_A=/media/floppy"}).current(), nullptr);
}

}  // namespace
}  // namespace doscmd
