#pragma once

#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// PKZIP [-EX] archive [pattern ...]: the archivers' own PKZIP
// (archivers/pkzip_run.h), run in this process on the session's drives
// (runArchiver): the regular files each pattern stands for added to the
// archive without their folders, the new archive written in a work folder
// beside the archive, read back whole, and only then given its name, with
// the permissions any new file gets. Links are never followed, and work
// entries of the interpreter are no files of a folder.
void runPkzip(Session& session, const std::vector<Word>& args);

}  // namespace doscmd
