#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace archset {

// The one job a run does, chosen by its option.
enum class Job {
  backup,      // "/B"
  pathEntry,   // "/E"
  restore,     // "/U"
  reviewMenu,  // "/D"
  help,        // anything else, the empty text included
};

// The command tail as this host hands it over: the program's arguments
// joined by single spaces (argv[0], the program's name, is not part of it).
std::string commandTail(const std::vector<std::string_view>& arguments);

// The option text of a command tail: leading spaces (only code 32) skipped,
// then everything up to the first NUL or CR, letters a-z made capitals.
// Trailing spaces stay part of it.
std::string readOption(std::string_view tail);

// The job of an option text: an exact, whole-text match in the order
// "/B", "/E", "/U", "/D"; anything else is the help.
Job matchOption(std::string_view option);

}  // namespace archset
