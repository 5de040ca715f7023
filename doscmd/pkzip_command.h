#pragma once

#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// PKZIP [-EX] archive [pattern ...]: adds the regular files that each
// pattern stands for (no pattern: `*.*` of the current folder) to the
// archive, without their folders and without going into subfolders, at
// the highest compression, through Info-ZIP zip:
//   zip -q -9 -j -nw ARCHIVE -- FILE...
// with every path a host path and no wildcards left to zip, and the
// variables ZIP and ZIPOPT taken out of its environment. The archive
// itself is never added to itself; a second file of the same name from
// another folder is left out (zip -j cannot store both). Messages: "Bad
// command or file name" (no zip), "File not found" (nothing to add),
// "File creation error" (an archive name that cannot be a file), and
// those of locateArchive.
void runPkzip(Session& session, const std::vector<Word>& args);

}  // namespace doscmd
