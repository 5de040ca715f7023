#pragma once

#include <cstddef>
#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// Whether a command's arguments are one to `most` words, none of them a
// switch (`switchChar` first, outside quotes). Otherwise says why, as DOS
// does, and returns false: "Invalid switch - X" (the first switch),
// "Required parameter missing" or "Too many parameters".
bool checkArguments(Session& session, const std::vector<Word>& args, char switchChar,
                    std::size_t most);

}  // namespace doscmd
