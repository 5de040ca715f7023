#pragma once

#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// COPY source [destination]: copies the regular files that the source's
// last name stands for (a pattern, or one name; `.EXE`/`.COM` names also
// find a host program without the extension).
//  - Into a folder (an existing folder, a bare drive, a path ending in a
//    separator, or no destination: the current folder), each file keeps
//    its host name; a file of that name in any letter case is replaced.
//  - Onto a file name: the file is made with the name as given, or the
//    existing file of that name in any letter case is replaced; several
//    sources are joined into it in order (DOS's combining copy).
// A copy is made beside its target and put in place only when complete.
// Messages: "File not found" (nothing to copy), "File cannot be copied
// onto itself", "Path not found" (no folder for the destination), "File
// creation error", "Insufficient disk space"; and at the end, once the
// files were looked for, "%9d File(s) copied".
void runCopy(Session& session, const std::vector<Word>& args);

}  // namespace doscmd
