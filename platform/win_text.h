#pragma once

#include <string>
#include <string_view>

namespace archset {

// Texts between the program and the Windows API. The program's own texts
// (configured values, command lines, the command tail) are bytes of code
// page 437, the PC's, as on the console it was made for; what it only
// passes through (file names, the environment) is kept as UTF-8, so that
// it comes back to the system unchanged.

inline constexpr unsigned kProgramCodePage = 437;

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// Code page 437 bytes and UTF-16; a character 437 has not becomes "?".
std::wstring wideFromProgramBytes(std::string_view bytes);
std::string programBytesFromWide(std::wstring_view text);

// What follows the program's name in a command line as the system hands it
// over (GetCommandLineW): the name is a quoted piece up to its closing
// quote, or everything up to the first blank or tab. The blanks after the
// name stay part of the tail.
std::wstring_view tailAfterProgramName(std::wstring_view commandLine);

}  // namespace archset
