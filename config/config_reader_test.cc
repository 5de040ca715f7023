/*
 * Checks ConfigReader against hand-written files, length limits and random records. Each test
 * wraps its bytes in a PieceSource, so the same expectation has to hold wherever a field is cut.
 * readSeven drives the reader up to seven times and folds the result into an Outcome; seven and
 * pastEndAfter build the expected one, and operator<< renders both when they differ. The length
 * test calls readValue itself, because an Outcome can't tell a value that is too long from the end
 * of the data.
 */
#include "config/config_reader.h"
#include "config/piece_source_for_test.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config/config_file.h"

namespace archset {
namespace {

using namespace std::string_literals;

// What reading a PathSet's seven values makes of a file: the values read
// and whether all seven were (else the next read found the data ended).
struct Outcome {
  std::vector<std::string> values;
  bool complete = false;
  bool operator==(const Outcome&) const = default;
};

// gtest finds this by argument-dependent lookup and prints a mismatch with it. The brackets keep
// an empty value visible as [] and show where trailing blanks end.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  for (const std::string& value : outcome.values) {
    out << '[';
    for (unsigned char c : value) {
      if (c >= 0x20 && c < 0x7F) {
        out << c;
      } else {
        // int makes the stream print a number, not a character, and std::dec undoes std::hex,
        // which would otherwise stick to the stream. There is no padding: a NUL shows as \x0.
        out << "\\x" << std::hex << int{c} << std::dec;
      }
    }
    out << ']';
  }
  return out << (outcome.complete ? " complete" : " then \"Input past end of file\"");
}

Outcome readSeven(ByteSource& source) {
  ConfigReader reader(source);
  Outcome outcome;
  for (int slot = 1; slot <= 7; ++slot) {
    std::string value;
    // Leaves complete false, whether the data ended or the value was too long.
    if (reader.readValue(value) != ConfigReader::Outcome::value) return outcome;
    outcome.values.push_back(value);
  }
  outcome.complete = true;
  return outcome;
}

Outcome seven(std::vector<std::string> values) {
  return {std::move(values), true};
}
Outcome pastEndAfter(std::vector<std::string> values) {
  return {std::move(values), false};
}

// Fills slots 1 to 6, so that a case appends just the bytes it tests as the seventh. This and
// kSixValues must stay above kCases: its initialisers read them, and these objects are constructed
// in order of definition.
const std::string kSixRecords =
    "\"C:\\RG\"\r\n\"C:\\RG\\DATA\"\r\n\"C:\\RG\\MISC\"\r\n\"C:\\RG\\MENUS\"\r\n"
    "\"C:\\RG\\PROTOCOL\"\r\n\"C:\\RG\\MSGS\"\r\n";
const std::vector<std::string> kSixValues{"C:\\RG",        "C:\\RG\\DATA",     "C:\\RG\\MISC",
                                          "C:\\RG\\MENUS", "C:\\RG\\PROTOCOL", "C:\\RG\\MSGS"};

std::vector<std::string> sixValuesAnd(std::string last) {
  std::vector<std::string> values = kSixValues;
  values.push_back(std::move(last));
  return values;
}

struct Case {
  const char* name;
  std::string bytes;
  Outcome expected;
};

// Rows that hold a NUL need the s suffix, as a plain literal would be cut at its first NUL on
// conversion to std::string. Text behind a closing quote is the next value when the quote opened
// the field, but is passed over up to the comma or CR when a tab, NUL or dropped LF came before
// the quote. Hence the LF-only quoted records give two values: "A" is read, then the LF before "B"
// is dropped and all that follows "B" is passed over.
const Case kCases[] = {
    {"seven quoted records", kSixRecords + "\"A\"\r\n", seven(sixValuesAnd("A"))},
    {"last record without a line end", kSixRecords + "\"A\"", seven(sixValuesAnd("A"))},
    {"last quoted value runs to the end of the data", kSixRecords + "\"A, B",
     seven(sixValuesAnd("A, B"))},
    {"more than seven values: the first seven", kSixRecords + "\"A\"\r\n\"B\"\r\n\"C\"\r\n",
     seven(sixValuesAnd("A"))},
    {"six records", kSixRecords, pastEndAfter(kSixValues)},
    {"empty file", "", pastEndAfter({})},
    {"spaces only", "     ", pastEndAfter({})},
    {"trailing spaces after the sixth record", kSixRecords + "   ", pastEndAfter(kSixValues)},
    {"hand-written unquoted lines, trimmed",
     "  \tC:\\RG  \r\n\tC:\\RG\\DATA\r\nC:\\RG\\MISC\t \r\n C:\\RG\\MENUS\r\nP\r\nM\r\nA\r\n",
     seven({"C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC\t", "C:\\RG\\MENUS", "P", "M", "A"})},
    {"commas separate values", "a,b,\"c,d\",e\r\n f , g\r\nh",
     seven({"a", "b", "c,d", "e", "f", "g", "h"})},
    {"empty fields between commas", ",,\"\",,\r\n,\"\"", seven({"", "", "", "", "", "", ""})},
    {"blank lines and lines of spaces are empty values", "\r\n   \r\n\"\"\r\n\r\n \r\n\r\n\r\n",
     seven({"", "", "", "", "", "", ""})},
    {"lines ended by CR alone", "A\rB\r\"C\"\rD\r\r\"F\"\r\nG",
     seven({"A", "B", "C", "D", "", "F", "G"})},
    {"LF-only unquoted lines run together", "A\nB\nC\nD\nE\nF\nG\n", pastEndAfter({"ABCDEFG"})},
    {"LF-only quoted records: two values", "\"A\"\n\"B\"\n\"C\"\n\"D\"\n\"E\"\n\"F\"\n\"G\"\n",
     pastEndAfter({"A", "B"})},
    {"1Ah ends the data between records",
     "\"1\"\r\n\"2\"\r\n\"3\"\r\n\"4\"\r\n\x1A\"5\"\r\n\"6\"\r\n\"7\"\r\n",
     pastEndAfter({"1", "2", "3", "4"})},
    {"1Ah ends the data inside a value", kSixRecords + "\"G\x1A H\"\r\n", seven(sixValuesAnd("G"))},
    {"1Ah as the first byte", "\x1A" + kSixRecords, pastEndAfter({})},
    {"NUL dropped inside quotes, unquoted and in a line end",
     "\"C:\0\\RG\"\r\n\0D\0A\0TA\r\0\nX\r\n\0\0\"Y\"\0 \0,Z,\"\",\"W\"\r\n"s,
     seven({"C:\\RG", "DATA", "X", "Y", "Z", "", "W"})},
    {"quoted values hold CR, LF, commas and spaces",
     "\" a,\r\nb \"\r\n\"\t\"\r\n\"\n\"\r\n\" \"\r\n\",\"\r\n\"\r\"\r\n\"x\"",
     seven({" a,\r\nb ", "\t", "\n", " ", ",", "\r", "x"})},
    {"text after a closing quote begins the next value",
     "\"A\"x\r\n\"B\"  ,C\r\n\"D\" \r\nE\r\n\"F\"\"G\"",
     seven({"A", "x", "B", "C", "D", "E", "F"})},
    {"a tab before a quote",
     "\t\"C:\\RG\"  \r\n \t \"A B\"junk\r\n\t\"open  \r\n1\r\n2\r\n3\r\n4\r\n",
     seven({"C:\\RG", "A B", "open  ", "1", "2", "3", "4"})},
    {"a NUL before a quote, as a tab",
     "\0\"C:\\RG\"X\r\n \0 \"A B\"junk\r\n\0\"open  \r\n1\r\n2\r\n3\r\n4\r\n"s,
     seven({"C:\\RG", "A B", "open  ", "1", "2", "3", "4"})},
    {"a lone NUL is a field, as a lone tab", kSixRecords + "\0"s, seven(sixValuesAnd(""))},
    {"a lone tab is a field", kSixRecords + "\t", seven(sixValuesAnd(""))},
    {"a NUL after a closing quote begins the next field, as a tab",
     "\"A\"\0,\"B\"\r\n\"C\"\0\r\n\"D\"\0\"E\"\r\n"s,
     seven({"A", "", "B", "C", "", "D", "E"})},
    {"a tab after a closing quote begins the next field",
     "\"A\"\t,\"B\"\r\n\"C\"\t\r\n\"D\"\t\"E\"\r\n",
     seven({"A", "", "B", "C", "", "D", "E"})},
    {"a NUL between a dropped LF and a CR: the CR ends the field",
     "A\n\0\rB\r\n1\r\n2\r\n3\r\n4\r\n5"s, seven({"A", "B", "1", "2", "3", "4", "5"})},
    {"a quote after a dropped LF", "\n\"A\"B\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
     seven({"A", "1", "2", "3", "4", "5", "6"})},
    {"a quote inside an unquoted value is kept", "ab\"c\"d \r\n1\r\n2\r\n3\r\n4\r\n5\r\n6",
     seven({"ab\"c\"d", "1", "2", "3", "4", "5", "6"})},
    {"a CR directly after a dropped LF is dropped too",
     "A\n\rB\r\nC\n\r\rD\r\nE\n\n\rF\r\n1\r\n2\r\n3\r\n",
     seven({"AB", "C", "D", "EF", "1", "2", "3"})},
    {"CR LF after a dropped LF: the CR goes, the LF is dropped",
     "A\n\r\nB\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6", seven({"AB", "1", "2", "3", "4", "5", "6"})},
};

TEST(ConfigReader, ReadsSevenValuesByTheReaderRules) {
  for (const Case& c : kCases) {
    // size + 1 hands over the whole file in one piece and stays above 0 for the empty file; a
    // PieceSource of size 0 would never advance. Size 1 cuts between every two bytes, so a CR is
    // split from its LF.
    for (std::size_t pieceSize : {c.bytes.size() + 1, std::size_t{1}, std::size_t{3}}) {
      PieceSource source(c.bytes, pieceSize);
      EXPECT_EQ(readSeven(source), c.expected) << c.name << ", pieces of " << pieceSize;
    }
  }
}

// A value is held up to the longest text; the bytes of a field that are not
// part of its value (leading blanks, trailing spaces, NULs, the rest after a
// closing quote) are passed over without being held.
TEST(ConfigReader, AValueIsHeldUpToTheLongestText) {
  const std::string longest(kMaxTextLength, 'x');
  const std::string blanks(100'000, ' ');
  const std::string tabs(100'000, '\t');
  const std::string nuls(100'000, '\0');
  struct LengthCase {
    const char* name;
    std::string bytes;
    ConfigReader::Outcome outcome;
    std::string value;
  };
  // Trailing spaces after the longest text are fine, but a space and then y is too long: spaces
  // count only once another byte of the value follows. The empty value in the tooLong rows is not
  // compared.
  const LengthCase cases[] = {
      {"quoted, longest", configRecord(longest), ConfigReader::Outcome::value, longest},
      {"quoted, one more", configRecord(longest + "y"), ConfigReader::Outcome::tooLong, ""},
      {"unquoted, longest", longest + "\r\n", ConfigReader::Outcome::value, longest},
      {"unquoted, one more", longest + "y\r\n", ConfigReader::Outcome::tooLong, ""},
      {"unquoted, longest then trailing spaces", longest + blanks + "\r\n",
       ConfigReader::Outcome::value, longest},
      {"unquoted, spaces inside past the longest", longest + " y", ConfigReader::Outcome::tooLong,
       ""},
      {"leading tabs and spaces", tabs + blanks + "v", ConfigReader::Outcome::value, "v"},
      {"NULs", "a" + nuls + "b", ConfigReader::Outcome::value, "ab"},
      {"tab then quote, one more", "\t\"" + longest + "y", ConfigReader::Outcome::tooLong, ""},
      {"tab then quote, the rest passed over", "\t\"v\"" + std::string(100'000, 'r') + ",w",
       ConfigReader::Outcome::value, "v"},
  };
  for (const LengthCase& c : cases) {
    // 4096 spreads a run of 100,000 filler bytes over about 25 pieces.
    for (std::size_t pieceSize : {c.bytes.size() + 1, std::size_t{4096}}) {
      PieceSource source(c.bytes, pieceSize);
      ConfigReader reader(source);
      std::string value;
      EXPECT_EQ(reader.readValue(value), c.outcome) << c.name << ", pieces of " << pieceSize;
      if (c.outcome == ConfigReader::Outcome::value) {
        EXPECT_EQ(value, c.value) << c.name;
        // Trimming a string leaves its capacity, so this can show filler that was stored first and
        // removed later, which comparing the value can't.
        EXPECT_LE(value.capacity(), 2 * kMaxTextLength) << c.name;
      }
    }
  }
}

TEST(ConfigReader, ReadsBackEveryValueTheRecordsCanHold) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> length(0, 300);
  // Starts at 1 because the reader drops NULs, so a value holding one would not read back the
  // same.
  std::uniform_int_distribution<int> byte(1, 255);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::string> values;
    std::string bytes;
    for (int slot = 1; slot <= 7; ++slot) {
      std::string value;
      for (int n = length(random); n > 0; --n) {
        int b = byte(random);
        // A double quote would close the record early and 1Ah would end the data. Skipped bytes
        // shorten the value.
        if (b != 0x22 && b != 0x1A) value.push_back(static_cast<char>(b));
      }
      bytes += configRecord(value);
      values.push_back(std::move(value));
    }
    // Piece sizes run from 1 to 17 and start over: round 16 gives 17, round 17 gives 1.
    PieceSource source(bytes, 1 + round % 17);
    ASSERT_EQ(readSeven(source), seven(values)) << "round " << round;
  }
}

}  // namespace
}  // namespace archset
