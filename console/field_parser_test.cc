/*
 * Checks parseField from one table: each row gives a line and either its value or nullopt, and
 * becomes a test of its own. The comparison keeps an empty value apart from a refusal, since an
 * empty optional never equals one that holds an empty string.
 */
#include "console/field_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace archset {
namespace {

struct ParseCase {
  const char* name;
  std::string line;
  std::optional<std::string> value;  // nullopt: asked again
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseFieldCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseFieldCases, GivesTheValueOrRefuses) {
  EXPECT_EQ(parseField(GetParam().line), GetParam().value) << "line [" << GetParam().line << "]";
}

// Behind a closing quote anything but a blank refuses the line, and that includes another quote:
// doubling a quote is no way to put one into a quoted value.
const ParseCase kCases[] = {
    {"Empty", "", ""},
    {"BlanksOnly", "     ", ""},
    {"WhitespaceOnly", " \t\n ", ""},
    {"TrimmedAtBothEnds", "  C:\\RG  ", "C:\\RG"},
    {"OneLetter", "q", "q"},
    {"InnerBlanksKept", "Mixed Case Words ", "Mixed Case Words"},
    {"TabsNotTrimmedAtTheEnd", "a\tb\t", "a\tb\t"},  // only spaces are trimmed at the end
    {"QuotedKeepsBlanks", "\"  RG \"", "  RG "},
    {"QuotedAfterBlanks", "  \"  RG \"   ", "  RG "},
    {"QuotedComma", "\"a,b\"", "a,b"},
    {"EmptyQuotes", "\"\"", ""},
    {"OpenQuoteRunsToTheEnd", "\"open, to the end  ", "open, to the end  "},
    {"TabAfterTheClosingQuote", "\"x\"\t", "x"},
    {"QuoteAfterTheFirstCharacterIsOrdinary", "ab\"cd\"",
     "ab\"cd\""},  // a quote after the first character is ordinary
    {"Comma", "1,2", std::nullopt},
    {"LoneComma", ",", std::nullopt},
    {"TrailingComma", "  abc,", std::nullopt},
    {"CommaAfterQuoted", "\"RG\",", std::nullopt},
    {"TextAfterQuoted", "\"RG\" more", std::nullopt},
    {"QuoteAfterQuoted", "\"RG\"\"", std::nullopt},
    {"LetterAfterQuoted", "\"RG\"x", std::nullopt},
    {"HighAndControlBytes", std::string("\xff\x01 \xe9", 4), std::string("\xff\x01 \xe9", 4)},
};

INSTANTIATE_TEST_SUITE_P(Lines, ParseFieldCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                           // GoogleTest needs these names to be unique and accepts only letters,
                           // digits and underscores, so a new row's name must keep to that.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace archset
