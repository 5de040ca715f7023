#pragma once

namespace archset {

// Whether the host's command interpreter expands %NAME% even inside double
// quotes, before it splits the line (cmd.exe does; COMMAND.COM and doscmd
// take everything inside the quotes as it stands).
bool interpreterExpandsPercentInQuotes();

}  // namespace archset
