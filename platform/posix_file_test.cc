#include "platform/posix_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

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
  EXPECT_EQ(contentOf("data"), "content");  // not emptied while refused

  EXPECT_TRUE(reader1.file->close().ok());
  EXPECT_TRUE(reader2.file->close().ok());
  writer = files_.open("data", FileOpenMode::writeExisting);
  ASSERT_TRUE(writer.file);
  EXPECT_EQ(contentOf("data"), "");

  FileOpen reader = files_.open("data", FileOpenMode::read);
  EXPECT_EQ(reader.status.error, FileError::sharingViolation);
  EXPECT_EQ(reader.status.step, FileStep::openForReading);
  writer.file.reset();  // releasing without close() gives the lock back too
  EXPECT_TRUE(files_.open("data", FileOpenMode::read).file);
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
