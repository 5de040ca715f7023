/*
 * Checks readZipDirectory on archives built in memory, with a lambda over the string in place of a
 * file. The tests compare names, password flags and owners with what was stored, count the calls
 * to the reader, and pass in archives that are broken or cannot be read, which must give nullopt
 * and not a partial list.
 */
#include "doscmd/zip_directory.h"

#include <gtest/gtest.h>

#include "doscmd/zip_bytes_for_test.h"

namespace doscmd {
namespace {

std::optional<std::vector<ZipEntry>> readBytes(const std::string& bytes) {
  return readZipDirectory(bytes.size(), [&](std::uint64_t offset, std::size_t size) {
    // substr throws for an offset past the end, so that case answers nullopt; a read that runs
    // over the end gives fewer bytes than asked.
    if (offset > bytes.size()) return std::optional<std::string>();
    return std::optional<std::string>(bytes.substr(offset, size));
  });
}

std::vector<ZipEntry> sample() {
  return {testing::zipEntry("MSGS/GENERAL.MSG", false, 65534, 100),
          testing::zipEntry("a\nb\x9b", true), testing::zipEntry("SUB/")};
}

TEST(ZipDirectory, ReadsNamesFlagsAndOwnersAsStored) {
  for (bool wide : {false, true}) {
    auto entries = readBytes(testing::zipBytes(sample(), 30, wide));
    ASSERT_TRUE(entries) << wide;
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].name, "MSGS/GENERAL.MSG");
    EXPECT_EQ((*entries)[0].lastName(), "GENERAL.MSG");
    EXPECT_EQ((*entries)[0].uid, 65534u);
    EXPECT_EQ((*entries)[0].gid, 100u);
    EXPECT_FALSE((*entries)[0].encrypted);
    // The newline and the byte 0x9B must come back untouched, neither escaped nor converted.
    EXPECT_EQ((*entries)[1].name, "a\nb\x9b");
    EXPECT_TRUE((*entries)[1].encrypted);
    // An entry without an owner must have none, not 0, which is root's number.
    EXPECT_FALSE((*entries)[1].uid);
    EXPECT_TRUE((*entries)[2].isFolder());
    EXPECT_FALSE((*entries)[1].isFolder());
  }
  // An archive without entries is valid: an empty list, not nullopt.
  auto empty = readBytes(testing::zipBytes({}, 0));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// A directory inside the archive's last 64 KiB is taken from the one read
// that finds the end record; one that starts further back is read again.
TEST(ZipDirectory, ADirectoryInTheTailIsReadOnce) {
  std::vector<std::string> many;
  // A central directory header takes 46 bytes plus the name, here at least 16 (FOLDER/FILE0.TXT),
  // so 2000 entries need at least 2000 * 62 = 124000 bytes, well past 64 KiB.
  for (int i = 0; i < 2000; ++i)
    many.push_back("FOLDER/FILE" + std::to_string(i) + ".TXT");
  for (bool far : {false, true}) {
    const std::vector<ZipEntry> stored = far ? testing::zipEntries(many) : sample();
    const std::string bytes = testing::zipBytes(stored, 200000);
    int reads = 0;
    auto entries = readZipDirectory(bytes.size(), [&](std::uint64_t offset, std::size_t size) {
      ++reads;
      return std::optional<std::string>(bytes.substr(offset, size));
    });
    ASSERT_TRUE(entries) << far;
    ASSERT_EQ(entries->size(), stored.size()) << far;
    EXPECT_EQ(entries->back().name, stored.back().name) << far;
    EXPECT_EQ(reads, far ? 2 : 1) << far;
  }
}

TEST(ZipDirectory, ADamagedOrCutArchiveIsNone) {
  const std::string good = testing::zipBytes(sample());
  std::string wrongSignature = good;
  // The end record stays as it was, so only a check of the entry itself can refuse this archive.
  wrongSignature[4 + 1] = 'X';  // the first entry's signature
  std::string tooMany = good;
  tooMany[good.size() - 5 - 12] = 9;  // entries on this disk and in all
  tooMany[good.size() - 5 - 10] = 9;
  const std::string cases[] = {
      "",
      "not a zip archive at all",
      good.substr(0, good.size() - 10),  // the end record cut
      good.substr(20),                   // the directory's start gone
      wrongSignature,
      tooMany,
  };
  for (const std::string& bytes : cases)
    EXPECT_FALSE(readBytes(bytes)) << bytes.size();
  // An unreadable archive.
  EXPECT_FALSE(readZipDirectory(
      100, [](std::uint64_t, std::size_t) { return std::optional<std::string>(); }));
}

}  // namespace
}  // namespace doscmd
