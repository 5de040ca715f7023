/*
 * Checks the conversions in both directions and the split of the command line. The expected values
 * are written out, so an error that cancels itself on the way back still shows.
 */
#include "platform/win_text.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(WinText, ProgramBytesAreCodePage437BothWays) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"C:\\RG", L"C:\\RG"},
      {"\x81\x9a", L"\u00fc\u00dc"},  // ü Ü
      {"\xb0\xdb", L"\u2591\u2588"},  // ░ █
      {"", L""},
  };
  for (const auto& [bytes, wide] : cases) {
    EXPECT_EQ(wideFromProgramBytes(bytes), wide) << bytes;
    EXPECT_EQ(programBytesFromWide(wide), bytes) << bytes;
  }
  // One way only, since the original character cannot be recovered from "?".
  EXPECT_EQ(programBytesFromWide(L"\u4e2d"), "?");  // not in 437
}

TEST(WinText, Utf8RoundTripsWhatThe437TableLacks) {
  // The three bytes e4 b8 ad are the single character U+4E2D.
  const std::string utf8 = "C:\\\xe4\xb8\xad\\rgarch.cfg";
  EXPECT_EQ(wideFromUtf8(utf8), L"C:\\\u4e2d\\rgarch.cfg");
  EXPECT_EQ(utf8FromWide(wideFromUtf8(utf8)), utf8);
}

TEST(WinText, TheTailIsWhatFollowsTheProgramName) {
  // Blanks and tabs after the name belong to the tail, and a closing quote ends the name even with
  // no blank behind it.
  const std::pair<std::wstring_view, std::wstring_view> cases[] = {
      {L"archset.exe /B", L" /B"},
      {L"archset.exe   /b ", L"   /b "},
      {L"\"C:\\Program Files\\archset.exe\" /U", L" /U"},
      {L"\"C:\\a b\\archset.exe\"/E", L"/E"},
      {L"archset.exe\t/B", L"\t/B"},
      {L"archset.exe", L""},
      {L"\"unclosed /B", L""},
      {L"", L""},
  };
  for (auto [line, tail] : cases)
    EXPECT_EQ(tailAfterProgramName(line), tail);
}

}  // namespace
}  // namespace archset
