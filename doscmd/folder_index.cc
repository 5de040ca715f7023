#include "doscmd/folder_index.h"

#include "platform/dos_case.h"

namespace doscmd {

using archset::upperAscii;

FolderIndex::FolderIndex(std::vector<archset::HostEntry> entries) {
  exact_.reserve(entries.size());
  folded_.reserve(entries.size());
  for (archset::HostEntry& entry : entries)
    add(std::move(entry));
}

const archset::HostEntry* FolderIndex::find(std::string_view name) const {
  if (auto it = exact_.find(std::string(name)); it != exact_.end()) return &it->second;
  auto folded = folded_.find(upperAscii(name));
  return folded == folded_.end() ? nullptr : &exact_.at(folded->second);
}

void FolderIndex::add(archset::HostEntry entry) {
  std::string key = upperAscii(entry.name);
  auto [it, added] = folded_.try_emplace(std::move(key), entry.name);
  if (!added && entry.name < it->second) it->second = entry.name;
  std::string name = entry.name;
  exact_.insert_or_assign(std::move(name), std::move(entry));
}

}  // namespace doscmd
