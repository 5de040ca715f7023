/*
 * Runs the Windows file system against real files in a temporary directory. The tests open the
 * same name several times in one process to provoke share-mode refusals, then follow a replacement
 * from creation through commit or abandonment and list the directory for leftovers. The error
 * mapping is checked separately, with plain numbers and no files.
 */
#include "platform/win_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

// Reads past the file system under test, bytes untranslated; a file that cannot be opened gives an
// empty string.
std::string contentOf(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WinFileTest : public ::testing::Test {
 protected:
  // The directory listings below count on this being the one file present at the start of each
  // test.
  void SetUp() override { std::ofstream("data") << "content"; }

  // A test body's locals are destroyed before the fixture's members, so files still open there are
  // closed before dir_ goes.
  ScopedTempDir dir_;
  WinFileSystem files_;
};

// Share modes belong to each open: two opens in one process contend as two
// processes would.
TEST_F(WinFileTest, ReadersShareTheFileAndAWriterHasItAlone) {
  FileOpen reader1 = files_.open("data", FileOpenMode::read);
  FileOpen reader2 = files_.open("data", FileOpenMode::read);
  ASSERT_TRUE(reader1.file && reader2.file);

  // The readers grant FILE_SHARE_READ alone, so a request for write access is refused.
  FileOpen writer = files_.open("data", FileOpenMode::writeExisting);
  EXPECT_FALSE(writer.file);
  EXPECT_EQ(writer.status.error, FileError::sharingViolation);
  EXPECT_EQ(writer.status.hostCode, 32);
  EXPECT_EQ(writer.status.step, FileStep::openForWriting);
  EXPECT_EQ(contentOf("data"), "content");  // not emptied while refused

  // Both have to close: one remaining reader would still refuse the writer.
  EXPECT_TRUE(reader1.file->close().ok());
  EXPECT_TRUE(reader2.file->close().ok());
  writer = files_.open("data", FileOpenMode::writeExisting);
  ASSERT_TRUE(writer.file);

  FileOpen reader = files_.open("data", FileOpenMode::read);
  EXPECT_EQ(reader.status.error, FileError::sharingViolation);
  EXPECT_EQ(reader.status.step, FileStep::openForReading);
  writer.file.reset();  // releasing without close() gives the file back too
  EXPECT_TRUE(files_.open("data", FileOpenMode::read).file);
}

TEST_F(WinFileTest, WritesReadsAndFindsNamesIgnoringCase) {
  FileOpen writer = files_.open("new", FileOpenMode::writeOrCreate);
  ASSERT_TRUE(writer.file);
  FileWrite wrote = writer.file->write("abc");
  EXPECT_TRUE(wrote.status.ok());
  EXPECT_EQ(wrote.written, 3u);
  EXPECT_TRUE(writer.file->sync().ok());
  EXPECT_TRUE(writer.file->close().ok());

  FileOpen reader = files_.open("NEW", FileOpenMode::read);
  ASSERT_TRUE(reader.file);
  char buffer[8];
  FileRead got = reader.file->read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got.count), "abc");
  // At the end of the file ReadFile succeeds with 0 bytes, so a count of 0 marks the end.
  EXPECT_EQ(reader.file->read(buffer, sizeof buffer).count, 0u);
  EXPECT_TRUE(reader.file->close().ok());

  // writeExisting opens with OPEN_EXISTING, which does not truncate.
  writer = files_.open("Data", FileOpenMode::writeExisting);
  ASSERT_TRUE(writer.file);
  writer.file.reset();
  EXPECT_EQ(contentOf("data"), "content");  // left as it is
}

// The editor's way of storing: a new version beside the held file takes its
// name, and the name stays held across the replacement.
TEST_F(WinFileTest, AReplacementTakesTheNameOfTheHeldFileAndKeepsItHeld) {
  FileOpen held = files_.open("data", FileOpenMode::writeExisting);
  ASSERT_TRUE(held.file);
  FileReplace made = files_.replace("data");
  ASSERT_TRUE(made.replacement) << static_cast<int>(made.status.error);
  EXPECT_TRUE(made.replacement->write("new records").status.ok());
  EXPECT_TRUE(made.replacement->sync().ok());
  // Still refused because of held: the new version so far has its own name beside data.
  EXPECT_EQ(files_.open("data", FileOpenMode::read).status.error, FileError::sharingViolation);

  FileOpen committed = made.replacement->commit();
  ASSERT_TRUE(committed.file) << static_cast<int>(committed.status.error);
  // Succeeds whichever way the rename went: held either still owns the replaced file or was
  // already let go, and then close() returns success at once.
  EXPECT_TRUE(held.file->close().ok());
  // The refusal now comes from committed, whose handle was opened for the new version and moved
  // out of the replacement.
  EXPECT_EQ(files_.open("data", FileOpenMode::read).status.error, FileError::sharingViolation);
  EXPECT_EQ(files_.open("data", FileOpenMode::writeExisting).status.error,
            FileError::sharingViolation);
  EXPECT_TRUE(committed.file->close().ok());
  EXPECT_EQ(contentOf("data"), "new records");
  std::vector<std::string> names = files_.currentDirectoryNames();
  EXPECT_EQ(names, std::vector<std::string>{"data"});  // nothing left beside it
}

TEST_F(WinFileTest, AReplacementGivenUpOrLeftBehindIsRemoved) {
  {
    // Leaving the block destroys the replacement uncommitted, which closes its file and then
    // deletes it.
    FileReplace made = files_.replace("data");
    ASSERT_TRUE(made.replacement);
    made.replacement->write("never committed");
  }
  EXPECT_EQ(files_.currentDirectoryNames(), std::vector<std::string>{"data"});
  EXPECT_EQ(contentOf("data"), "content");

  std::ofstream(".data.ABC123") << "left by a run that was killed";
  // Eight characters follow ".data." where a replacement has six, so the cleanup passes it over.
  std::ofstream(".data.toolong1") << "not one of ours";
  // files_ noted "data" as cleaned at its replace() above and would not look again; a new object
  // starts with an empty set.
  WinFileSystem fresh;  // a new run cleans up at its first replacement
  FileReplace made = fresh.replace("data");
  ASSERT_TRUE(made.replacement);
  ASSERT_TRUE(made.replacement->commit().file);
  std::vector<std::string> names = fresh.currentDirectoryNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".data.toolong1", "data"}));
}

TEST_F(WinFileTest, MissingNamesAndNamesThatAreNoFile) {
  FileOpen read = files_.open("absent", FileOpenMode::read);
  EXPECT_TRUE(read.status.missing());
  EXPECT_EQ(read.status.hostCode, 2);
  FileOpen write = files_.open("absent", FileOpenMode::writeExisting);
  EXPECT_TRUE(write.status.missing());
  EXPECT_FALSE(std::filesystem::exists("absent"));

  FileOpen create = files_.open("no-such-dir\\file", FileOpenMode::writeOrCreate);
  EXPECT_EQ(create.status.error, FileError::pathNotFound);
  EXPECT_EQ(create.status.hostCode, 3);

  std::filesystem::create_directory("sub");
  // CreateFileW refuses a directory opened without backup semantics, with access denied.
  EXPECT_EQ(files_.open("sub", FileOpenMode::read).status.error, FileError::accessDenied);
  // NUL does open, but GetFileType reports no disk file, so the handle is closed again and no file
  // returned.
  EXPECT_EQ(files_.open("NUL", FileOpenMode::read).status.error, FileError::notAFile);
}

TEST(WinFileErrors, EachWindowsErrorHasItsHostNeutralName) {
  // Written as numbers, not ERROR_ macros, so a wrong case label shows up. 87 has no case and
  // takes the default.
  const std::pair<unsigned long, FileError> cases[] = {
      {0, FileError::none},
      {2, FileError::notFound},
      {3, FileError::pathNotFound},
      {4, FileError::tooManyFiles},
      {5, FileError::accessDenied},
      {19, FileError::writeProtected},
      {21, FileError::notReady},
      {23, FileError::damagedData},
      {29, FileError::ioError},
      {32, FileError::sharingViolation},
      {33, FileError::sharingViolation},
      {39, FileError::diskFull},
      {112, FileError::diskFull},
      {123, FileError::pathNotFound},
      {206, FileError::pathNotFound},
      {223, FileError::fileTooLarge},
      {1785, FileError::unknownMedium},
      {87, FileError::other},
  };
  for (auto [code, error] : cases)
    EXPECT_EQ(fileErrorOfWindows(code), error) << code;
}

TEST_F(WinFileTest, ListsTheCurrentDirectory) {
  std::ofstream("Other");
  std::filesystem::create_directory("sub");
  std::vector<std::string> names = files_.currentDirectoryNames();
  // The search returns names in the file system's order. Sorting by code unit puts "Other" first,
  // as capitals precede small letters.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Other", "data", "sub"}));
}

}  // namespace
}  // namespace archset
