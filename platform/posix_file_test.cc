#include "platform/posix_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

std::string contentOf(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PosixFileTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream("data") << "content"; }

  ScopedTempDir dir_;
  PosixFileSystem files_;
};

// flock locks belong to an open file: two opens in one process contend as
// two processes would.
TEST_F(PosixFileTest, ReadersShareTheFileAndAWriterHasItAlone) {
  FileOpen reader1 = files_.open("data", FileOpenMode::read);
  FileOpen reader2 = files_.open("data", FileOpenMode::read);
  ASSERT_TRUE(reader1.file && reader2.file);

  FileOpen writer = files_.open("data", FileOpenMode::writeExisting);
  EXPECT_FALSE(writer.file);
  // The lock is not waited for: the refusal is at once.
  EXPECT_EQ(writer.status.error, FileError::sharingViolation);
  EXPECT_EQ(writer.status.step, FileStep::openForWriting);

  EXPECT_TRUE(reader1.file->close().ok());
  EXPECT_TRUE(reader2.file->close().ok());
  writer = files_.open("data", FileOpenMode::writeExisting);
  ASSERT_TRUE(writer.file);
  EXPECT_EQ(contentOf("data"), "content");  // a writer changes it only by a replacement

  FileOpen reader = files_.open("data", FileOpenMode::read);
  EXPECT_EQ(reader.status.error, FileError::sharingViolation);
  EXPECT_EQ(reader.status.step, FileStep::openForReading);
  writer.file.reset();  // releasing without close() gives the lock back too
  EXPECT_TRUE(files_.open("data", FileOpenMode::read).file);
}

std::vector<std::string> namesIn(const char* folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The new version is made beside the file under a hidden name, and takes
// the file's name in one rename; the name stays locked throughout.
TEST_F(PosixFileTest, AReplacementTakesTheNameWholeAndLockedWithTheFilesMode) {
  ::chmod("data", 0640);
  FileOpen held = files_.open("data", FileOpenMode::writeExisting);
  ASSERT_TRUE(held.file);
  FileReplace made = files_.replace("data");
  ASSERT_TRUE(made.replacement) << static_cast<int>(made.status.error);
  EXPECT_TRUE(made.replacement->write("new content").status.ok());
  EXPECT_TRUE(made.replacement->sync().ok());
  std::vector<std::string> during = namesIn(".");
  ASSERT_EQ(during.size(), 2u);
  EXPECT_TRUE(during[0].starts_with(".data.")) << during[0];
  EXPECT_EQ(contentOf("data"), "content");  // the old version until the commit

  FileOpen named = made.replacement->commit();
  ASSERT_TRUE(named.file);
  EXPECT_EQ(contentOf("data"), "new content");
  EXPECT_EQ(namesIn("."), std::vector<std::string>{"data"});
  struct stat entry;
  ASSERT_EQ(::stat("data", &entry), 0);
  EXPECT_EQ(entry.st_mode & 07777, 0640u);

  // Locked before it took the name, and still after the old file is let go.
  EXPECT_TRUE(held.file->close().ok());
  EXPECT_EQ(files_.open("data", FileOpenMode::read).status.error, FileError::sharingViolation);
  EXPECT_EQ(files_.open("data", FileOpenMode::writeExisting).status.error,
            FileError::sharingViolation);
  EXPECT_TRUE(named.file->close().ok());
  EXPECT_TRUE(files_.open("data", FileOpenMode::read).file);
}

TEST_F(PosixFileTest, AReplacementGivenUpOrFailingLeavesTheFileAndNothingBeside) {
  {
    FileReplace made = files_.replace("data");
    ASSERT_TRUE(made.replacement);
    made.replacement->write("half");
  }
  EXPECT_EQ(namesIn("."), std::vector<std::string>{"data"});
  EXPECT_EQ(contentOf("data"), "content");

  // The rename fails: a folder in the file's place.
  std::filesystem::create_directory("dir");
  std::ofstream("dir/inside");
  FileReplace made = files_.replace("dir");
  ASSERT_TRUE(made.replacement);
  EXPECT_TRUE(made.replacement->sync().ok());
  FileOpen named = made.replacement->commit();
  EXPECT_FALSE(named.file);
  EXPECT_EQ(named.status.step, FileStep::writing);
  EXPECT_EQ(namesIn("."), (std::vector<std::string>{"data", "dir"}));

  // No folder to make it in.
  EXPECT_EQ(files_.replace("gone/data").status.error, FileError::notFound);
}

// A run killed before its commit leaves its new version behind; the next
// run's first replacement of the file removes it, unless some process still
// holds it.
TEST_F(PosixFileTest, TheFirstReplacementRemovesLeftoversThatNobodyHolds) {
  std::ofstream(".data.left01") << "killed";
  std::ofstream(".data.held01") << "being written";
  int held = ::open(".data.held01", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  FileReplace made = files_.replace("data");
  ASSERT_TRUE(made.replacement);
  made.replacement.reset();
  EXPECT_EQ(namesIn("."), (std::vector<std::string>{".data.held01", "data"}));

  // Let go now, it is still left: only the first replacement cleans.
  ::close(held);
  made = files_.replace("data");
  ASSERT_TRUE(made.replacement);
  made.replacement.reset();
  EXPECT_EQ(namesIn("."), (std::vector<std::string>{".data.held01", "data"}));
  made = files_.replace("./data");  // another spelling of the same file
  ASSERT_TRUE(made.replacement);
  made.replacement.reset();
  EXPECT_EQ(namesIn("."), (std::vector<std::string>{".data.held01", "data"}));
}

TEST_F(PosixFileTest, ReadsWritesAndSyncs) {
  FileOpen writer = files_.open("new", FileOpenMode::writeOrCreate);
  ASSERT_TRUE(writer.file);
  FileWrite wrote = writer.file->write("abc");
  EXPECT_TRUE(wrote.status.ok());
  EXPECT_EQ(wrote.written, 3u);
  EXPECT_TRUE(writer.file->sync().ok());
  EXPECT_TRUE(writer.file->close().ok());

  FileOpen reader = files_.open("new", FileOpenMode::read);
  ASSERT_TRUE(reader.file);
  char buffer[8];
  FileRead got = reader.file->read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, got.count), "abc");
  EXPECT_EQ(reader.file->read(buffer, sizeof buffer).count, 0u);
  EXPECT_TRUE(reader.file->close().ok());
}

TEST_F(PosixFileTest, OnlyAnOpenWithoutCreatingReportsAMissingName) {
  FileOpen read = files_.open("absent", FileOpenMode::read);
  EXPECT_TRUE(read.status.missing());
  EXPECT_EQ(read.status.hostCode, ENOENT);
  EXPECT_EQ(read.status.step, FileStep::openForReading);
  FileOpen write = files_.open("absent", FileOpenMode::writeExisting);
  EXPECT_TRUE(write.status.missing());
  EXPECT_FALSE(std::filesystem::exists("absent"));

  FileOpen create = files_.open("no-such-dir/file", FileOpenMode::writeOrCreate);
  EXPECT_FALSE(create.status.missing());
  EXPECT_EQ(create.status.error, FileError::pathNotFound);
  EXPECT_EQ(create.status.step, FileStep::openForWriting);
}

// The errors the file calls meet, by the name every host gives them; the
// failures they end a run with follow from these (lifecycle/file_failure.h).
TEST(PosixFileErrors, EachErrnoHasItsHostNeutralName) {
  const std::pair<int, FileError> cases[] = {
      {0, FileError::none},
      {ENOENT, FileError::notFound},
      {ENOTDIR, FileError::pathNotFound},
      {ENAMETOOLONG, FileError::pathNotFound},
      {ELOOP, FileError::pathNotFound},
      {EACCES, FileError::accessDenied},
      {EPERM, FileError::accessDenied},
      {EISDIR, FileError::accessDenied},
      {EWOULDBLOCK, FileError::sharingViolation},
      {ETXTBSY, FileError::sharingViolation},
      {ENOLCK, FileError::sharingViolation},
      {EROFS, FileError::writeProtected},
      {EMFILE, FileError::tooManyFiles},
      {ENFILE, FileError::tooManyFiles},
      {ENOSPC, FileError::diskFull},
      {EDQUOT, FileError::diskFull},
      {EFBIG, FileError::fileTooLarge},
      {ENOMEDIUM, FileError::notReady},
      {ENXIO, FileError::notReady},
      {ENODEV, FileError::notReady},
      {EMEDIUMTYPE, FileError::unknownMedium},
      {EIO, FileError::ioError},
      {EREMOTEIO, FileError::damagedData},
      {EUCLEAN, FileError::damagedData},
      {EBADMSG, FileError::damagedData},
      {EINVAL, FileError::other},
  };
  for (auto [systemError, error] : cases)
    EXPECT_EQ(fileErrorOf(systemError), error) << systemError;
}

TEST_F(PosixFileTest, ListsTheCurrentDirectory) {
  std::ofstream("Other");
  std::filesystem::create_directory("sub");
  std::vector<std::string> names = files_.currentDirectoryNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Other", "data", "sub"}));
}

}  // namespace
}  // namespace archset
