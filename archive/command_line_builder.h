#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "archive/external_command.h"
#include "lifecycle/text_length.h"

namespace archset {

// The longest command line handed to the interpreter: its command tail, "/C",
// a blank and the line, holds at most 127 bytes.
inline constexpr std::size_t kMaxCommandLineLength = 124;

// Whether the quoted form can carry value as data: it holds no double quote,
// CR, LF or NUL.
bool quotableValue(std::string_view value);

// The command line of command: the command word and the arguments joined by
// single blanks. An argument with a value, even an empty one, is enclosed in
// double quotes: the value converted by upperAscii, then its fixed text
// (`"A:\BBSMSG.ZIP"`, `""`). An argument of fixed text alone stays bare.
// Nothing else is added or escaped.
//
// Ends the run with "Illegal function call", before anything is started,
// when a value is not quotableValue, when the pieces would join to more than
// kMaxTextLength characters, or when the line is longer than
// kMaxCommandLineLength (the quotes count).
std::string buildCommandLine(const ExternalCommand& command);

}  // namespace archset
