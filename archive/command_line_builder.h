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

// What the host's command interpreter does inside double quotes, which the
// quoted form relies on.
enum class QuotingRules {
  plain,           // every byte but the quote, CR, LF and NUL is data there (COMMAND.COM)
  expandsPercent,  // and a % too may begin a variable that is expanded there (cmd.exe)
};

// The rules of this host's interpreter.
QuotingRules hostQuotingRules();

// Whether the quoted form can carry value as data: it holds no double quote,
// CR, LF or NUL, and under QuotingRules::expandsPercent no %.
bool quotableValue(std::string_view value, QuotingRules rules = hostQuotingRules());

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
std::string buildCommandLine(const ExternalCommand& command,
                             QuotingRules rules = hostQuotingRules());

}  // namespace archset
