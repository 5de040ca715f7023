#pragma once

#include <vector>

#include "archivers/archiver_host.h"
#include "archivers/dos_args.h"

namespace archivers {

// PKZIP [-EX] archive [pattern ...]: adds the regular files each pattern
// stands for (none: `*.*` of the current folder) to the archive, without
// their folders and without going into subfolders, at the highest
// compression, each pattern's files in the order of their names; of two
// files of one name from two folders the first is taken. Entries of an
// archive that exists are kept unless a file of their name replaces them.
// The new archive is written to a temporary file beside it, put on the
// disk and read back whole (every entry unpacked and checked), and only
// then takes the archive's name. Messages, in order: "  Not saved: NAME
// (a folder)" (or "a link", "not a file") for each other entry a wildcard
// matches; "  Adding: NAME" for each file as it is taken; for a file
// left out "  Not saved: NAME (cannot be read)" or "(in use)" (a failure,
// the archive of the others made all the same; after its "Adding" line
// when it fails once begun) or "(no longer there)" (none); "No files to
// add - ARCHIVE not made" (status 12) when there is nothing to archive;
// "REASON - ARCHIVE not made" when it fails (the archive as it was):
// "Insufficient disk space" (a full disk or a file-size limit), "Too many
// open files", "Insufficient memory", "Interrupted", "Archive damaged"
// (the archive there was, or the new one read back), "File creation
// error". Returns the exit status.
int runPkzip(ArchiverFiles& files, ArchiverConsole& console, const std::vector<Argument>& args);

}  // namespace archivers
