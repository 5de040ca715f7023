/*
 * Runs the look-ups against a fake file system whose BBS folder holds three spellings of one file
 * name, a folder and a non-regular entry with archive names, and two files without extension, one
 * of them executable. Each test gets its own copy from the fixture, so files added or folders made
 * unreadable in one do not reach another. The sort is tested apart, on plain vectors.
 */
#include "doscmd/host_lookup.h"

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"

namespace doscmd {
namespace {

using archset::HostKind;
using testing::FakeHostFs;

// value() throws on nullopt, so an unreadable folder fails the test instead of passing as an empty
// list.
std::vector<std::string> namesOf(const std::optional<std::vector<archset::HostEntry>>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries.value())
    names.push_back(entry.name);
  return names;
}

class HostLookupTest : public ::testing::Test {
 protected:
  HostLookupTest() : drives_({{'C', "/c", {}}}, "/c") {
    fs_.addFile("/c/BBS/file.txt", "lower");
    fs_.addFile("/c/BBS/FILE.TXT", "upper");
    fs_.addFile("/c/BBS/File.Txt", "mixed");
    fs_.addFile("/c/BBS/Notes.txt");
    fs_.addFile("/c/BBS/b.zip");
    fs_.addFile("/c/BBS/A.ZIP");
    fs_.addFolder("/c/BBS/DIR.ZIP");
    fs_.addOther("/c/BBS/LINK.ZIP");
    fs_.addFile("/c/BBS/archset", "program", true);
    fs_.addFile("/c/BBS/readme", "text", false);
    fs_.addFile("/c/BBS/MSGS/ONE.MSG");
    fs_.addOther("/c/LINK");  // a link to a folder, say
  }

  DosPath path(const char* text) { return parseDosPath(drives_, text).path; }

  FakeHostFs fs_;
  DriveMap drives_;
};

TEST_F(HostLookupTest, OnlyANameInAnotherCaseListsTheFolder) {
  EXPECT_EQ(findEntry(fs_, "/c/BBS", "Notes.txt")->name, "Notes.txt");
  EXPECT_EQ(locateFolder(fs_, path("C:\\BBS\\MSGS")), "/c/BBS/MSGS");
  // The path walk above counts too: BBS and MSGS are spelled as on the host, so each is found by a
  // direct look-up and neither folder is listed.
  EXPECT_EQ(fs_.listings, 0);
  EXPECT_EQ(findEntry(fs_, "/c/BBS", "notes.TXT")->name, "Notes.txt");
  EXPECT_EQ(fs_.listings, 1);
}

TEST_F(HostLookupTest, ExactNameFirstThenTheFirstIgnoringCase) {
  EXPECT_EQ(findEntry(fs_, "/c/BBS", "file.txt")->name, "file.txt");
  EXPECT_EQ(findEntry(fs_, "/c/BBS", "File.Txt")->name, "File.Txt");
  EXPECT_EQ(findEntry(fs_, "/c/BBS", "fIlE.tXt")->name, "FILE.TXT");  // first in byte order
  EXPECT_EQ(findEntry(fs_, "/c/BBS", "NOTES.TXT")->name, "Notes.txt");
  EXPECT_FALSE(findEntry(fs_, "/c/BBS", "NOTES.TX"));
  EXPECT_EQ(findEntry(fs_, "/c/BBS", "link.zip")->kind, HostKind::other);
}

TEST_F(HostLookupTest, ProgramNamesAlsoFindAnExecutableWithoutExtension) {
  EXPECT_EQ(findSource(fs_, "/c/BBS", "ARCHSET.EXE")->name, "archset");
  EXPECT_EQ(findSource(fs_, "/c/BBS", "archset.com")->name, "archset");
  EXPECT_FALSE(findSource(fs_, "/c/BBS", "README.EXE"));  // not executable
  // Only .EXE and .COM are cut off, so the executable archset does not answer to .BAT.
  EXPECT_FALSE(findSource(fs_, "/c/BBS", "ARCHSET.BAT"));
  // Once a real ARCHSET.EXE exists, it wins over archset even when asked for in small letters,
  // since the base name is tried only after the full name fails in every case.
  fs_.addFile("/c/BBS/ARCHSET.EXE", "dos program");
  EXPECT_EQ(findSource(fs_, "/c/BBS", "archset.exe")->name, "ARCHSET.EXE");
}

TEST_F(HostLookupTest, SourceFilesAreRegularFilesOnly) {
  EXPECT_EQ(namesOf(sourceFiles(fs_, "/c/BBS", "*.ZIP")),
            (std::vector<std::string>{"A.ZIP", "b.zip"}));
  // The eight are the three spellings of file.txt, Notes.txt, b.zip, A.ZIP, archset and readme.
  // DIR.ZIP, MSGS and LINK.ZIP match the pattern as well but are not regular files.
  EXPECT_EQ(namesOf(sourceFiles(fs_, "/c/BBS", "*.*")).size(), 8u);
  EXPECT_EQ(namesOf(sourceFiles(fs_, "/c/BBS", "ARCHSET.EXE")),
            std::vector<std::string>{"archset"});
  // Both names are found, but as the wrong kind. That gives an empty list, not nullopt, which is
  // kept for a pattern whose folder cannot be read.
  EXPECT_TRUE(namesOf(sourceFiles(fs_, "/c/BBS", "LINK.ZIP")).empty());
  EXPECT_TRUE(namesOf(sourceFiles(fs_, "/c/BBS", "DIR.ZIP")).empty());
  // A folder that cannot be read is no folder without files.
  EXPECT_FALSE(sourceFiles(fs_, "/c/MISSING", "*.*"));
  fs_.unreadable = {"/c/BBS"};
  EXPECT_FALSE(sourceFiles(fs_, "/c/BBS", "*.*"));
  fs_.unreadable.clear();
  // The pattern matches this name too; it is left out because it is a work name.
  fs_.addFile("/c/BBS/MSGS/.doscmd-Ab12Cd", "a copy being written");
  EXPECT_EQ(namesOf(sourceFiles(fs_, "/c/BBS/MSGS", "*.*")), std::vector<std::string>{"ONE.MSG"});
}

TEST_F(HostLookupTest, FoldersAreWalkedIgnoringCaseAndNeverThroughALink) {
  EXPECT_EQ(locateParent(fs_, path("C:\\bbs\\msgs\\one.msg")), "/c/BBS/MSGS");
  EXPECT_EQ(locateFolder(fs_, path("C:\\bbs\\msgs")), "/c/BBS/MSGS");
  EXPECT_EQ(locateFolder(fs_, path("C:\\")), "/c");
  // The walk fails at LINK, before X matters: locateParent does not look up the last name.
  EXPECT_FALSE(locateParent(fs_, path("C:\\LINK\\X")));
  EXPECT_FALSE(locateFolder(fs_, path("C:\\LINK")));
  EXPECT_FALSE(locateParent(fs_, path("C:\\BBS\\file.txt\\X")));  // a file is no folder
  EXPECT_FALSE(locateParent(fs_, path("C:\\BBS\\")));             // names a folder only
  EXPECT_FALSE(locateFolder(fs_, path("C:\\B*")));
}

TEST(SortByNameTest, ByteOrderWithKindsKept) {
  // Capitals before small letters, a name before its longer forms, bytes
  // above 0x7F after all of ASCII; each entry keeps its kind.
  std::vector<archset::HostEntry> entries = {
      {"b.zip", HostKind::file},    {"\x81NDER.TXT", HostKind::file}, {"A.ZIP", HostKind::folder},
      {"A", HostKind::file},        {"a", HostKind::other},           {"B.ZIP", HostKind::file},
      {"A.ZIP.OLD", HostKind::file}};
  sortByName(entries);
  EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"A", "A.ZIP", "A.ZIP.OLD", "B.ZIP", "a",
                                                        "b.zip", "\x81NDER.TXT"}));
  // Position 1 is A.ZIP and position 4 is a, the only folder and the only other entry put in.
  // Their kinds show that whole entries moved, not just names.
  EXPECT_EQ(entries[1].kind, HostKind::folder);
  EXPECT_EQ(entries[4].kind, HostKind::other);
  std::vector<archset::HostEntry> none;
  sortByName(none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace doscmd
