#pragma once

#include <vector>

#include "archivers/archiver_host.h"
#include "archivers/dos_args.h"

namespace archivers {

// PKUNZIP archive [folder]: extracts every file entry of the archive into
// the folder (default: the current one), without the entries' folders,
// whole or not at all. Every entry is first unpacked into a temporary file
// in the folder and checked (its size and CRC); only when all are good is
// anything asked or moved. An archive with an entry whose name could land
// outside the folder or on a device is refused whole, as is one with an
// entry that cannot be extracted (encrypted, an unknown method). Folders
// are made of nothing; links are left out ("  Skipping: NAME"); of two
// entries of one name the later is kept. A file that was in the folder
// before (in any letter case) is asked about first ("replace NAME? [y]es,
// [n]o, [A]ll, [N]one: "), every question before anything is moved; a
// replaced file keeps its name. Messages: "File not found" (no such
// archive), "Path not found" (no such folder), "REASON - ARCHIVE not
// extracted" (nothing changed), "File creation error - FILE" for a file
// that cannot be put in place, and "  Extracting: NAME" for each file put
// in place.
//
// PKUNZIP -T archive: tests the archive instead, writing nothing: every
// entry's name is checked as above and its data unpacked and checked (its
// size and CRC). Each entry that fails is named ("  Damaged: NAME",
// "  Unsafe entry name: NAME", "  Cannot be extracted: NAME"), and the run
// ends with "Archive damaged - ARCHIVE" and status 5 when any did, else
// "No errors - ARCHIVE".
//
// Returns the exit status.
int runPkunzip(ArchiverFiles& files, ArchiverConsole& console, const std::vector<Argument>& args);

}  // namespace archivers
