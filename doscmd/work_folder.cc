/*
 * Lists a folder without the work entries in it, and has the host clear away the abandoned ones on
 * the way.
 */
#include "doscmd/work_folder.h"

#include <algorithm>

namespace doscmd {

std::optional<std::vector<archset::HostEntry>> listWithoutAbandonedWork(archset::DosHostFs& fs,
                                                                        const std::string& folder) {
  std::optional<std::vector<archset::HostEntry>> entries = fs.list(folder);
  if (!entries) return std::nullopt;
  std::erase_if(*entries, [&](const archset::HostEntry& entry) {
    if (!archset::isWorkName(entry.name)) return false;
    // Nothing is asked back, so the entry leaves the list either way.
    fs.removeAbandoned(folder, entry.name);
    return true;
  });
  return entries;
}

}  // namespace doscmd
