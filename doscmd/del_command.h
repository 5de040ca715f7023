#pragma once

#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// DEL path: removes the regular files that the path's last name stands
// for (a pattern, or one name). Folders, links and other entries are never
// removed. Messages: "File not found" when nothing matches (a path that
// names a folder included), "Path not found" when the folders above the
// last name do not exist, "Access denied" for each file that cannot be
// removed.
void runDel(Session& session, const std::vector<Word>& args);

}  // namespace doscmd
