/*
 * Checks how drive letters, the current drive and guarded drives come out of environment entries,
 * using an in-memory file system. Each test sets the current folder in fs_ before it builds a map,
 * because a DriveMap reads that folder once, while it is built; a later change shows only in a new
 * map.
 */
#include "doscmd/drive_map.h"

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"

namespace doscmd {
namespace {

using testing::FakeHostFs;

class DriveMapTest : public ::testing::Test {
 protected:
  // Adding a path also creates its parents, so /srv and /srv/bbs can be mapped too. /srv/file
  // exists but is no folder, which makes it a root that cannot be resolved.
  DriveMapTest() {
    fs_.addFolder("/media/floppy");
    fs_.addFolder("/srv/bbs/RG");
    fs_.addFile("/srv/file");
  }

  // Passes no mount check, so any guarded drive built through here is not ready.
  DriveMap map(std::vector<std::string> environment) {
    return DriveMap::fromEnvironment(environment, fs_);
  }

  FakeHostFs fs_;
};

TEST_F(DriveMapTest, LettersComeFromTheEnvironment) {
  fs_.cwd = "/";
  // Apart from the first A and the c, every entry must be passed over: a repeated letter, a
  // missing folder, a file, an empty value, two letters, a digit, and names that do not start with
  // the exact upper-case prefix.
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
  // All three roots hold the current folder, with lengths 4, 8 and 11, so E wins. Its root is that
  // very folder, which leaves no names below it.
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
  // With root "/" the remaining text starts with a name instead of a slash, and the first name
  // must still be found.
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

// A guarded drive is mapped only when its folder is a mounted file system;
// otherwise it is not ready, and no path reaches its folder.
TEST_F(DriveMapTest, AGuardedDriveIsReadyOnlyWhenItsFolderIsMounted) {
  fs_.cwd = "/srv";
  std::vector<std::string> asked;
  const auto mountedAt = [&](std::string mountPoint) {
    // The mount point is captured by value because the returned check outlives the call that made
    // it; asked is shared, so it gathers the folders of every check.
    return [&asked, mountPoint](const std::string& folder) {
      asked.push_back(folder);
      return folder == mountPoint;
    };
  };
  const std::vector<std::string> guarded = {"DOSDRIVE_A=/media/floppy", "DOSDRIVE_a_MOUNT=Required",
                                            "DOSDRIVE_C=/srv/bbs"};
  DriveMap drives = DriveMap::fromEnvironment(guarded, fs_, mountedAt("/media/floppy"));
  ASSERT_NE(drives.drive('A'), nullptr);
  EXPECT_FALSE(drives.notReady('A'));
  EXPECT_EQ(asked, (std::vector<std::string>{"/media/floppy"}));  // only the guarded drive

  // A mounted parent is not enough: /media is a mount point here, but the drive's folder is
  // /media/floppy.
  drives = DriveMap::fromEnvironment(guarded, fs_, mountedAt("/media"));
  EXPECT_EQ(drives.drive('A'), nullptr);
  EXPECT_TRUE(drives.notReady('a'));
  EXPECT_NE(drives.drive('C'), nullptr);
  EXPECT_FALSE(drives.notReady('C'));

  // A mount point that is not there at all, and no way to tell: not ready.
  EXPECT_TRUE(DriveMap::fromEnvironment({"DOSDRIVE_B=/media/none", "DOSDRIVE_B_MOUNT=required"},
                                        fs_, mountedAt("/media/none"))
                  .notReady('B'));
  // The folder exists, but without a mount check nothing can confirm it is mounted.
  EXPECT_TRUE(map(guarded).notReady('A'));
  // Any other value guards nothing.
  drives = DriveMap::fromEnvironment({"DOSDRIVE_A=/media/floppy", "DOSDRIVE_A_MOUNT=no"}, fs_,
                                     mountedAt("/nowhere"));
  EXPECT_NE(drives.drive('A'), nullptr);
  EXPECT_FALSE(drives.notReady('A'));
}

}  // namespace
}  // namespace doscmd
