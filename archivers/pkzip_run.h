#pragma once

#include <vector>

#include "archivers/archiver_host.h"
#include "archivers/dos_args.h"

namespace archivers {

// PKZIP [-EX] archive [pattern ...]: adds the regular files each pattern
// stands for (none: `*.*` of the current folder) to the archive, without
// their folders and without going into subfolders, at the highest
// compression; entries of an archive that exists are kept unless a file of
// their name replaces them. The new archive is written to a temporary file
// beside it, put on the disk, and only then takes the archive's name.
// Messages: "  Adding: NAME" for each file as it is taken, "No files to
// add - ARCHIVE not made" (no failure), "Cannot read NAME" for each file
// that cannot be read, "REASON - ARCHIVE not made" when it fails (the
// archive as it was). Returns the exit status.
int runPkzip(ArchiverFiles& files, ArchiverConsole& console, const std::vector<Argument>& args);

}  // namespace archivers
