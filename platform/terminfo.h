#pragma once

#include <memory>

#include "platform/terminal_capabilities.h"

namespace archset {

// The terminfo entry of the terminal type `term` (normally $TERM), read
// through the system's terminfo library. A null or empty `term`, or one with
// no installed entry, gives capabilities that are all absent: never an
// error.
std::unique_ptr<TerminalCapabilities> loadTerminfo(const char* term);
// The entry that the environment's TERM names.
std::unique_ptr<TerminalCapabilities> loadTerminfo();

}  // namespace archset
