#pragma once

#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// PKZIP [-EX] archive [pattern ...]: adds the regular files that each
// pattern stands for (no pattern: `*.*` of the current folder) to the
// archive, without their folders and without going into subfolders, at
// the highest compression, through Info-ZIP zip:
//   zip -9 -j -nw -b WORK WORK/ARCHIVE -@ [-- NAME...]
// with the host paths one a line on its standard input (those holding a
// line break after `--`), no wildcards left to zip, and the variables ZIP
// and ZIPOPT taken out of its environment. WORK is a work folder beside the
// archive; an existing archive is updated from a copy there, and the new
// one gets the archive's name only when zip has ended well and read every
// file. The archive itself is never added to itself; a second file of the
// same name from another folder is left out (zip -j cannot store both).
// Messages: "  Not saved: NAME (a folder)" (or "a link", "not a file")
// for each other entry a pattern matches, first; "  Adding: NAME" as zip
// takes each file; "  Not saved: NAME (cannot be read)" (a failure) or
// "(no longer there)" (none) for each file zip could not read, the archive
// of the others made all the same; "No files to add - NAME not made" (no
// failure in itself); "Bad command or file name" (no zip); "REASON - NAME
// not made" when zip could not start or failed or a signal came (the
// archive as it was), and those of locateArchive.
void runPkzip(Session& session, const std::vector<Word>& args);

}  // namespace doscmd
