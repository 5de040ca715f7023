#pragma once

#include "doscmd/console_io.h"

namespace archset {

// The console as standard input and output (descriptors 0 and 1). A write
// to an output that is gone fails quietly (SIGPIPE is ignored).
doscmd::ConsoleIo& systemConsole();

}  // namespace archset
