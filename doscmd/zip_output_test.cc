/*
 * Feeds ZipOutput the kind of text zip writes and checks the names it tells, the files it lists as
 * unreadable and whether it saw a full disk. Most texts are fed at several piece sizes, as the
 * result must not depend on where a line is cut.
 */
#include "doscmd/zip_output.h"

#include <gtest/gtest.h>

namespace doscmd {
namespace {

using Names = std::vector<std::string>;

struct Reading {
  Names added;
  Names unreadable;
  bool diskFull = false;
};

// Feeds zip's output in pieces of `piece` bytes.
Reading read(const Names& names, std::string_view output, std::size_t piece) {
  Reading reading;
  // The name can be a view into a buffer that feed clears after this call, so it is copied.
  ZipOutput zip(names, [&](std::string_view name) { reading.added.emplace_back(name); });
  // substr shortens the last piece to what is left; piece must be above 0, or the loop does not
  // advance.
  for (std::size_t at = 0; at < output.size(); at += piece)
    zip.feed(output.substr(at, piece));
  reading.unreadable = zip.unreadable();
  reading.diskFull = zip.diskFull();
  return reading;
}

TEST(ZipOutput, TellsEachFileItsUnreadableFilesAndAFullDisk) {
  // Once "a" is taken, "a (b)" is expected whole, so its own " (" does not cut it short. "gone"
  // gets no adding line, so "last" is found by searching on from it.
  const Names names = {"a", "a (b)", "-x", "gone", "last"};
  const std::string output =
      "\tzip warning: name not matched: /c/RG/gone\n"
      "  adding: a (stored 0%)\n"
      "  adding: a (b) (deflated 10%)\n"
      "  adding: -x\n\tzip warning: could not open for reading: -x\n"
      "  adding: last (deflated 50%)\n"
      "zip I/O error: No space left on device\n"
      "zip error: Output file write failure (write error on zip file)\n";
  for (std::size_t piece : {1u, 3u, 7u, 4096u}) {
    Reading reading = read(names, output, piece);
    EXPECT_EQ(reading.added, (Names{"a", "a (b)", "-x", "last"})) << piece;
    EXPECT_EQ(reading.unreadable, (Names{"gone", "-x"})) << piece;
    EXPECT_TRUE(reading.diskFull) << piece;
  }
}

// zip writes its I/O error straight after the name it was compressing, on
// the same line.
TEST(ZipOutput, AFullDiskIsSeenOnTheLineOfTheFileBeingAdded) {
  struct Row {
    std::string output;
    bool diskFull;
  };
  const Row rows[] = {
      {"  adding: big"
       "zip I/O error: No space left on device\n"
       "zip error: Output file write failure (write error on zip file)\n",
       true},
      {"  adding: bigzip I/O error: File too large\n", true},
      {"  adding: big\nzip I/O error: Disk quota exceeded\n", true},
      {"  adding: big (deflated 0%)\n  adding: small (stored 0%)\n", false},
      // Words in a name are no message of zip's.
      {"  adding: big (deflated 0%)\n  adding: No space left on device (stored 0%)\n", false},
  };
  for (const Row& row : rows) {
    // 13 bytes are just "  adding: big": the name is taken as the piece ends, and an error after
    // it must still be seen although the rest of that line is skipped.
    for (std::size_t piece : {1u, 13u, 4096u}) {
      Reading reading = read({"big", "small"}, row.output, piece);
      EXPECT_EQ(reading.diskFull, row.diskFull) << row.output << piece;
      EXPECT_EQ(reading.added.at(0), "big") << row.output << piece;
    }
  }
}

TEST(ZipOutput, AFileIsToldAsSoonAsZipTakesIt) {
  std::vector<std::string> added;
  ZipOutput zip({"big", "small"}, [&](std::string_view name) { added.emplace_back(name); });
  // "b" is only the start of the expected "big", so nothing is told yet.
  zip.feed("  adding: b");
  EXPECT_TRUE(added.empty());
  zip.feed("ig");  // zip flushes here, then compresses
  EXPECT_EQ(added, (Names{"big"}));
  zip.feed(" (deflated 0%)\n  adding: small (stored 0%)\n");
  EXPECT_EQ(added, (Names{"big", "small"}));
}

TEST(ZipOutput, ANameShownOtherwiseIsTakenFromItsLine) {
  // The text differs from the expected name, so it is told only at the line's end, cut before its
  // last " (".
  Reading reading = read({"two\nlines", "z"}, "  adding: two^Jlines (stored 0%)\n", 5);
  EXPECT_EQ(reading.added, (Names{"two^Jlines"}));
  EXPECT_FALSE(reading.diskFull);
}

}  // namespace
}  // namespace doscmd
