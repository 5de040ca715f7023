#pragma once

#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// MD path: makes one folder, named as given, in a folder that exists.
// "Unable to create directory" when an entry of that name exists (in any
// letter case), the folder above it does not, the name cannot be a folder
// name (wildcards, a root, a bare drive) or the host refuses.
void runMd(Session& session, const std::vector<Word>& args);

}  // namespace doscmd
