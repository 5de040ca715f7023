#pragma once

#include <termios.h>

namespace archset {

// The program mode made from the settings of the start: raw bytes in (no
// signals from keys, no flow control, no line editing, no echo, CR kept as
// CR), no output processing, 8 bits, reads that return each byte at once.
// Everything else stays as it was.
termios programModeFrom(const termios& start);

}  // namespace archset
