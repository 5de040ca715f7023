#pragma once

#include <optional>
#include <string>
#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// The host archive file that an archiver's archive argument names.
struct ArchiveFile {
  std::string folder;  // host folder that holds it
  std::string name;    // its host name, or the name to create it under
  bool exists = false;
};

// The archive argument's path: a last name without a dot gets ".ZIP", as
// the DOS archivers add it. nullopt once a message is shown: "Invalid
// drive specification", "Path not found" (no folder above it), or
// `unusable` for a path that cannot name an archive file (a folder,
// wildcards, an entry that is no regular file).
std::optional<ArchiveFile> locateArchive(Session& session, const Word& word,
                                         std::string_view unusable);

}  // namespace doscmd
