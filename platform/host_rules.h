#pragma once

namespace archset {

// The rules of the host's system that the program's own logic follows.

// Whether the host's command interpreter expands %NAME% even inside double
// quotes, before it splits the line (cmd.exe does; COMMAND.COM and doscmd
// take everything inside the quotes as it stands).
bool interpreterExpandsPercentInQuotes();

// Whether the names of the environment's entries are the same in any letter
// case (Windows: its own entry is "ComSpec"); on DOS and Unix they are not.
bool environmentNamesIgnoreCase();

// Whether the host's paths separate their names with a backslash (DOS,
// Windows, which starts no program named "/COMMAND.COM"); on Unix, a
// slash.
bool pathsUseBackslash();

}  // namespace archset
