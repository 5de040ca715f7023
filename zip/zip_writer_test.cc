/*
 * Checks archives built in memory against what independent programs make of them, so that a
 * mistake shared by our own writer and reader would still show. Contents usually go through
 * addFile into a std::string, finish completes it, and only then is it read back or saved for
 * command-line tools, whose output is compared as text. Such comparisons rest on one line per
 * entry, so the Python script's format and pythonLine must change together. The tests outside the
 * Scratch fixture stay in memory and run no other program.
 */
#include "zip/zip_writer.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "zip/dos_time.h"
#include "zip/zip_fixture_for_test.h"

namespace zip {
namespace {

// POSIX zones count the sign westward, so CET-1 lies one hour east of UTC, and CEST defaults to
// one hour more. Summer lasts from the last Sunday of March to the last Sunday of October; the
// offsets typed into the cases below must agree with that.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";  // +1, summer +2

// Each entry's name and DOS time as Python's zipfile gives them, and
// whether it is read-only, one a line in the archive's order.
constexpr const char* kPythonTimes =
    "python3 -c 'import zipfile,sys\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "assert z.testzip() is None\n"
    "for i in z.infolist():\n"
    "    sys.stdout.buffer.write(i.filename.encode() + (\" %d %d %d %d %d %d\" % i.date_time +"
    " \" %d\\n\" % (i.external_attr & 1)).encode())' ";

// Unpacks the DOS fields into the line the script prints for one entry. The date holds years since
// 1980, month and day in 7, 4 and 5 bits; the time holds hour, minute and two-second units in 5, 6
// and 5. Date 23791 and time 29789 give "2026 7 15 14 34 58". Numbers stay unpadded, as %d leaves
// them, and the bool prints as 0 or 1.
std::string pythonLine(const std::string& name, DosStamp dos, bool readOnly) {
  std::ostringstream line;
  line << name << ' ' << 1980 + (dos.date >> 9) << ' ' << ((dos.date >> 5) & 15) << ' '
       << (dos.date & 31) << ' ' << (dos.time >> 11) << ' ' << ((dos.time >> 5) & 63) << ' '
       << (dos.time & 31) * 2 << ' ' << readOnly << '\n';
  return line.str();
}

// Makes listings comparable when two archives hold the same entries in different orders. Empty
// text stays empty, and a last line without a newline gains one.
std::string sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines)
    out += line + "\n";
  return out;
}

// The DOS time our writer gives a file is the one Info-ZIP's zip gives
// it, odd seconds rounded up as it rounds them, summer and winter.
TEST_F(Scratch, GivesTheDosTimesInfoZipGives) {
  struct Case {
    const char* name;
    std::int64_t utc;
    std::int32_t offset;  // in force then in kZone
  };
  // In local time SUMMER.ODD is 14:34:57 and rounds up to 14:34:58, the same stamp as SUMMER.EVN.
  // NEWYEAR.ODD carries through every field, to 2027-01-01 00:00:00.
  const Case cases[] = {
      {"SUMMER.ODD", 1784118897, 7200},  // 2026-07-15 12:34:57 UTC
      {"SUMMER.EVN", 1784118898, 7200},
      {"WINTER.ODD", 1767268801, 3600},   // 2026-01-01 12:00:01 UTC
      {"NEWYEAR.ODD", 1798757999, 3600},  // 2026-12-31 23:59:59 local
      {"MINUTE.ODD", 1784118959, 7200},   // 12:35:59: the next minute
  };
  std::string archive;
  MemoryOutput out(archive);
  ZipWriter writer(out, [] { return false; });
  for (const Case& c : cases) {
    save(std::string("in/") + c.name, c.name);
    // Info-ZIP takes the time from the file on disk, so the file must carry the same instant that
    // addFile is given below.
    ASSERT_EQ(run(std::string("touch -d @") + std::to_string(c.utc) + " in/" + c.name), 0);
    MemoryInput in(c.name);
    ASSERT_EQ(writer.addFile(
                  c.name, FileDetails{dosStampOf(c.utc, c.offset), c.utc, false, std::nullopt}, in),
              ZipWriter::Result::done);
  }
  ASSERT_EQ(writer.finish(), HostError::none);
  save("OURS.ZIP", archive);
  // The shell expands * in its own sorted order, not that of the cases, hence sortedLines on both
  // listings. TZ makes zip work out the local time that our side gets from the offset.
  ASSERT_EQ(run(std::string("cd in && TZ='") + kZone + "' zip -qX ../INFOZIP.ZIP *"), 0);
  const std::string theirs = sortedLines(output(std::string(kPythonTimes) + "INFOZIP.ZIP"));
  // If the script failed on both archives, two empty outputs would compare equal; requiring five
  // lines rules that out.
  EXPECT_EQ(theirs.size() > 0 && std::count(theirs.begin(), theirs.end(), '\n') == 5, true);
  EXPECT_EQ(sortedLines(output(std::string(kPythonTimes) + "OURS.ZIP")), theirs);
}

// Files of random names, contents, times and read-only attributes, written
// by our writer, read back by our reader, Info-ZIP's unzip and zipinfo,
// and Python's zipfile.
TEST_F(Scratch, WhatItWritesEveryReaderReadsTheSame) {
  const std::string names[] = {"USERS.DAT",
                               "msgs/GENERAL.MSG",
                               "caf\xC3\xA9.txt",
                               "\xC3\x84rger \xE2\x82\xAC.txt",
                               "a b/c d.e",
                               "EMPTY",
                               "\xE2\x95\x94\xE2\x95\x90.ANS",
                               "x"};
  const std::int32_t offsets[] = {0, 3600, 7200, -5 * 3600, 19800};
  // The seed is fixed so that a failing round can be run again. An added or removed draw changes
  // all the files after it.
  std::mt19937 random(11);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    struct File {
      std::string name, bytes;
      std::int64_t utc;
      std::int32_t offset;
      bool readOnly;
    };
    std::vector<File> files;
    for (const std::string& name : names) {
      // An odd draw leaves the name out, so rounds hold different subsets, still in the order of
      // the array.
      if (random() % 2) continue;
      std::string bytes;
      switch (random() % 5) {
        case 0:
          bytes = "";
          break;
        case 4:
          bytes = text(70000 + random() % 20000);  // deflated as it is read
          break;
        case 1:
          bytes = text(random() % 5000);
          break;
        case 2:
          bytes = incompressible(random() % 100000, random());
          break;
        default:
          bytes = std::string(random() % 300000, '\0');
          break;
      }
      // The range starts at 1980-01-02 UTC, so that even five hours west of UTC the local date is
      // not before 1980, where DOS dates begin. It ends below 0x7fffffff, within a signed 32-bit
      // Unix time.
      const std::int64_t utc = 315619200 + random() % (0x7fffffff - 315619200);
      files.push_back(File{name, bytes, utc, offsets[random() % 5], random() % 3 == 0});
    }
    std::string archive;
    MemoryOutput out(archive);
    ZipWriter writer(out, [] { return false; });
    std::string expectedPython, expectedUt;
    for (const File& f : files) {
      MemoryInput in(f.bytes);
      const DosStamp dos = dosStampOf(f.utc, f.offset);
      ASSERT_EQ(writer.addFile(f.name, FileDetails{dos, f.utc, f.readOnly, std::nullopt}, in),
                ZipWriter::Result::done);
      // Expected lines are gathered in the order of adding and compared unsorted, so the order of
      // entries is checked too.
      expectedPython += pythonLine(f.name, dos, f.readOnly);
      const time_t t = static_cast<time_t>(f.utc);
      struct tm tm {};
      gmtime_r(&t, &tm);
      char month[8], clock[16];
      strftime(month, sizeof month, "%b", &tm);
      strftime(clock, sizeof clock, "%H:%M:%S", &tm);
      expectedUt += std::to_string(tm.tm_year + 1900) + " " + month + " " +
                    std::to_string(tm.tm_mday) + " " + clock + " UTC\n";
    }
    ASSERT_EQ(writer.finish(), HostError::none);

    ReadBack back = readArchive(archive);
    ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
    ASSERT_EQ(back.entries.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      const ZipEntry& entry = back.entries[i];
      EXPECT_EQ(entry.utf8Name(), files[i].name);
      // The map is keyed by the name as stored, which need not be the UTF-8 form compared above.
      EXPECT_EQ(back.files[entry.name], files[i].bytes);
      EXPECT_EQ(entry.utcTime, files[i].utc);
      // The outer parentheses keep the macro from splitting its arguments at the comma inside the
      // braces.
      EXPECT_EQ((DosStamp{entry.time, entry.date}), dosStampOf(files[i].utc, files[i].offset));
      EXPECT_EQ(entry.isReadOnly(), files[i].readOnly);
    }
    save("T.ZIP", archive);
    EXPECT_EQ(run("unzip -tq T.ZIP >/dev/null"), 0);
    EXPECT_EQ(output(std::string(kPythonTimes) + "T.ZIP"), expectedPython);
    std::string ut;
    std::istringstream zipinfo(output("TZ=UTC zipinfo -v T.ZIP"));
    for (std::string line; std::getline(zipinfo, line);) {
      const std::string mark = "(UT extra field modtime): ";
      // Only lines ending in UTC count, since zipinfo can also show the same modtime as local
      // time.
      if (line.find(mark) != std::string::npos && line.ends_with(" UTC")) {
        ut += line.substr(line.find(mark) + mark.size()) + "\n";
      }
    }
    EXPECT_EQ(ut, expectedUt);
  }
}

TEST(ZipWriter, KeepsTheTimesAndNamesOfEntriesItCopies) {
  ZipEntry old;
  // Byte 0x84 is ä in DOS code page 437 and is not valid UTF-8 here, so the name expected below
  // has to come from unicodePath.
  old.name = "\x84hnlich";
  old.unicodePath = "\xC3\xA4hnlich";
  old.utcTime = 1784118897;
  old.size = old.compressedSize = 1;
  old.crc = crc32Of(0, "x");
  std::string archive;
  MemoryOutput out(archive);
  ZipWriter writer(out, [] { return false; });
  MemoryInput data("x");
  ASSERT_EQ(writer.copyEntry(old, data, 0), ZipWriter::Result::done);
  ASSERT_EQ(writer.finish(), HostError::none);
  ReadBack back = readArchive(archive);
  ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.entries[0].utf8Name(), "\xC3\xA4hnlich");
  EXPECT_EQ(back.entries[0].utcTime, 1784118897);
}

TEST(ZipWriter, MarksOnlyUtf8NamesAsUtf8) {
  // The names are plain ASCII, valid UTF-8, and invalid UTF-8: 0xE9 would open a three-byte
  // sequence, but a dot follows.
  const Files files = {{"PLAIN.TXT", "a"}, {"caf\xC3\xA9.txt", "b"}, {"caf\xE9.txt", "c"}};
  ReadBack back = readArchive(writeArchive(files));
  ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
  EXPECT_EQ(back.files, asMap(files));
  ASSERT_EQ(back.entries.size(), 3u);
  EXPECT_EQ(back.entries[0].flags & kUtf8Name, 0);
  EXPECT_EQ(back.entries[1].utf8Name(), "caf\xC3\xA9.txt");
  // Latin-1 bytes: unflagged, as a Unix host's, and so kept as they are.
  EXPECT_EQ(back.entries[2].flags & kUtf8Name, 0);
  EXPECT_TRUE(back.entries[2].madeOnUnix());
  EXPECT_EQ(back.entries[2].utf8Name(), "caf\xE9.txt");
  EXPECT_FALSE(back.entries[1].madeOnUnix());
}

// A file's owner goes into the archive as Info-ZIP's zip writes it: our
// reader gives it back, and Info-ZIP's unzip, run as root, restores it.
TEST_F(Scratch, KeepsTheOwnerOfAFileAsInfoZipDoes) {
  std::string archive;
  MemoryOutput out(archive);
  ZipWriter writer(out, [] { return false; });
  // The two ids differ, so swapping user and group would show; the second file has no owner and
  // must come back with none.
  MemoryInput owned("owned"), unowned("unowned");
  ASSERT_EQ(
      writer.addFile("OWNED.DAT",
                     FileDetails{DosStamp{}, std::nullopt, false, FileOwner{65534, 65533}}, owned),
      ZipWriter::Result::done);
  ASSERT_EQ(writer.addFile("PLAIN.DAT", FileDetails{}, unowned), ZipWriter::Result::done);
  ASSERT_EQ(writer.finish(), HostError::none);
  ReadBack back = readArchive(archive);
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[0].owner, (FileOwner{65534, 65533}));
  EXPECT_EQ(back.entries[1].owner, std::nullopt);
  save("OWNED.ZIP", archive);
  EXPECT_EQ(run("unzip -tq OWNED.ZIP >/dev/null"), 0);
  // The checks above need no privileges and have already run for every user; only the unpacking
  // below is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files away";
  // With -X unzip restores user and group ids, which stat then prints as numbers, so no such
  // accounts need exist.
  ASSERT_EQ(run("mkdir out && cd out && unzip -qX ../OWNED.ZIP"), 0);
  EXPECT_EQ(output("stat -c '%u %g' out/OWNED.DAT"), "65534 65533\n");
}

}  // namespace
}  // namespace zip
