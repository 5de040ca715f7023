/*
 * Runs parseDosPath over tables of texts against a fixed drive map, checking drive, names and
 * folder flag of accepted paths and the problem of refused ones. Maps of their own then cover a
 * current folder under no mapped drive, and no current folder at all.
 */
#include "doscmd/dos_path.h"

#include <gtest/gtest.h>

namespace doscmd {
namespace {

using Names = std::vector<std::string>;

// The host folder /c/BBS/MSGS lies under C's root, so C is the current drive with BBS and MSGS as
// its current names; A starts at its root.
class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() : drives_({{'A', "/a", {}}, {'C', "/c", {}}}, "/c/BBS/MSGS") {}
  DriveMap drives_;
};

struct PathCase {
  const char* text;
  char drive;
  Names names;
  bool namesFolder;
};

// In the case with five "..", the first two remove MSGS and BBS and the other three do nothing,
// which leaves ETC and PASSWD on C.
TEST_F(DosPathTest, PlacesPathsOnTheirDrives) {
  const PathCase cases[] = {
      {"A:\\BBSMSG.ZIP", 'A', {"BBSMSG.ZIP"}, false},
      {"a:\\x", 'A', {"x"}, false},
      {"A:", 'A', {}, true},
      {"C:", 'C', {"BBS", "MSGS"}, true},
      {"", 'C', {"BBS", "MSGS"}, true},
      {"X.TXT", 'C', {"BBS", "MSGS", "X.TXT"}, false},
      {"C:X.TXT", 'C', {"BBS", "MSGS", "X.TXT"}, false},
      {"\\RG", 'C', {"RG"}, false},
      {"\\", 'C', {}, true},
      {"..\\X", 'C', {"BBS", "X"}, false},
      {"..\\..\\..\\..\\..\\ETC\\PASSWD", 'C', {"ETC", "PASSWD"}, false},
      {"A:\\..\\..", 'A', {}, true},
      {"A:\\DIR\\", 'A', {"DIR"}, true},
      {"A:\\DIR\\.", 'A', {"DIR"}, true},
      {"A:\\DIR\\..", 'A', {}, true},
      {"A:\\DIR\\.\\X", 'A', {"DIR", "X"}, false},
      {"A:\\\\DIR\\\\X", 'A', {"DIR", "X"}, false},
      {"A:/DIR/X", 'A', {"DIR", "X"}, false},
      {"A:\\...", 'A', {"..."}, false},
      {"A:\\DIR\\*.*", 'A', {"DIR", "*.*"}, false},
      {"A:\\MY DIR\\-rf;$(x)", 'A', {"MY DIR", "-rf;$(x)"}, false},
  };
  for (const PathCase& c : cases) {
    ParsedPath parsed = parseDosPath(drives_, c.text);
    // ASSERT rather than EXPECT: an unmapped drive leaves path.drive null, and the next line reads
    // through it.
    ASSERT_EQ(parsed.problem, PathProblem::none) << c.text;
    EXPECT_EQ(parsed.path.drive->letter, c.drive) << c.text;
    EXPECT_EQ(parsed.path.names, c.names) << c.text;
    EXPECT_EQ(parsed.path.namesFolder, c.namesFolder) << c.text;
  }
}

TEST_F(DosPathTest, RefusesUnmappedDrivesAndImpossibleNames) {
  const std::pair<const char*, PathProblem> cases[] = {
      {"B:\\X", PathProblem::invalidDrive},          {"B:", PathProblem::invalidDrive},
      {"A::\\BBSMSG.ZIP", PathProblem::invalidName}, {"A:\\X:Y", PathProblem::invalidName},
      {"A:\\*\\X", PathProblem::invalidName},        {"A:\\D?R\\..\\X", PathProblem::invalidName},
  };
  for (const auto& [text, problem] : cases) {
    EXPECT_EQ(parseDosPath(drives_, text).problem, problem) << text;
  }
  // The length 6 carries the NUL along; without it the string would end at "A:\X", which is a
  // valid path.
  EXPECT_EQ(parseDosPath(drives_, std::string("A:\\X\0Y", 6)).problem, PathProblem::invalidName);
}

TEST(DosPathStandIn, WithoutAMappedCurrentDriveThePathStaysInTheCurrentFolder) {
  DriveMap drives({{'A', "/a", {}}}, "/home/user");
  ParsedPath parsed = parseDosPath(drives, "..\\..\\X");
  ASSERT_EQ(parsed.problem, PathProblem::none);
  // No mapped drive covers /home/user, so that folder itself serves as the root, and ".." cannot
  // climb above it.
  EXPECT_EQ(parsed.path.drive->root, "/home/user");
  EXPECT_EQ(parsed.path.names, Names{"X"});
  EXPECT_EQ(parseDosPath(drives, "\\X").path.drive->root, "/home/user");

  DriveMap nowhere({{'A', "/a", {}}}, std::nullopt);
  EXPECT_EQ(parseDosPath(nowhere, "X").problem, PathProblem::invalidDrive);
  // A path with its own drive letter parses even when there is no current drive.
  EXPECT_EQ(parseDosPath(nowhere, "A:X").problem, PathProblem::none);
}

}  // namespace
}  // namespace doscmd
