#include "console/field_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace archset {
namespace {

struct ParseCase {
  std::string line;
  std::optional<std::string> value;  // nullopt: asked again
};

class ParseFieldCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseFieldCases, GivesTheValueOrRefuses) {
  EXPECT_EQ(parseField(GetParam().line), GetParam().value) << "line [" << GetParam().line << "]";
}

const ParseCase kCases[] = {
    {"", ""},
    {"     ", ""},
    {" \t\n ", ""},
    {"  C:\\RG  ", "C:\\RG"},
    {"q", "q"},
    {"Mixed Case Words ", "Mixed Case Words"},
    {"a\tb\t", "a\tb\t"},  // only spaces are trimmed at the end
    {"\"  RG \"", "  RG "},
    {"  \"  RG \"   ", "  RG "},
    {"\"a,b\"", "a,b"},
    {"\"\"", ""},
    {"\"open, to the end  ", "open, to the end  "},
    {"\"x\"\t", "x"},
    {"ab\"cd\"", "ab\"cd\""},  // a quote after the first character is ordinary
    {"1,2", std::nullopt},
    {",", std::nullopt},
    {"  abc,", std::nullopt},
    {"\"RG\",", std::nullopt},
    {"\"RG\" more", std::nullopt},
    {"\"RG\"\"", std::nullopt},
    {"\"RG\"x", std::nullopt},
    {std::string("\xff\x01 \xe9", 4), std::string("\xff\x01 \xe9", 4)},
};

INSTANTIATE_TEST_SUITE_P(Lines, ParseFieldCases, testing::ValuesIn(kCases));

}  // namespace
}  // namespace archset
