#pragma once

#include <vector>

#include "archivers/archiver_host.h"
#include "archivers/dos_args.h"

namespace archivers {

using ArchiverProgram = int (*)(ArchiverFiles&, ArchiverConsole&, const std::vector<Argument>&);

// Runs one archiver on Windows: its arguments split from the raw command
// line (GetCommandLineW), its files through CreateFileW, its messages and
// questions on the console. The break keys and the console's closing are
// noted for the run, which then ends in order; whatever temporary file is
// left at the end, however the run ends, is removed. Returns the exit
// status.
int runOnWindows(ArchiverProgram program);

// The host's files and console, for runOnWindows.
ArchiverFiles& windowsFiles();
ArchiverConsole& windowsConsole();
// Removes every temporary file made and neither moved nor removed.
void removeLeftTemporaries();
// Notes a request to stop.
void noteInterrupt();

}  // namespace archivers
