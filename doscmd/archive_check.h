#pragma once

#include <string>
#include <string_view>

#include "doscmd/session.h"

namespace doscmd {

// Reads a new archive back before it replaces or names one: unzip -t -qq
// tests every entry's data against its checksum (UNZIP and UNZIPOPT
// removed, nothing to read, its output dropped). True when the archive is
// sound; otherwise the run has failed with "Archive damaged" (unzip found
// a fault), "Interrupted" (an ending signal) or "Bad command or file name"
// (no unzip to test with), each followed by `notMade` (" - NAME not
// made").
// The archive is the file `name` in the host folder `folder`.
bool checkNewArchive(Session& session, std::string_view folder, std::string_view name,
                     std::string_view notMade);

}  // namespace doscmd
