/*
 * Looks up folder entries through two hash maps that hold positions in one vector; positions,
 * unlike pointers, stay right when the vector grows. The constructor fills all three through add,
 * one entry at a time. A pointer from find holds only until the next add, which may move or
 * overwrite entries.
 */
#include "doscmd/folder_index.h"

#include "platform/dos_case.h"

namespace doscmd {

using archset::upperAscii;

FolderIndex::FolderIndex(std::vector<archset::HostEntry> entries) {
  entries_.reserve(entries.size());
  first_.reserve(entries.size());
  for (archset::HostEntry& entry : entries)
    add(std::move(entry));
}

const archset::HostEntry* FolderIndex::find(std::string_view name) const {
  auto first = first_.find(upperAscii(name));
  if (first == first_.end()) return nullptr;
  const archset::HostEntry& found = entries_[first->second];
  if (found.name != name && !others_.empty()) {
    if (auto other = others_.find(std::string(name)); other != others_.end()) {
      return &entries_[other->second];
    }
  }
  return &found;
}

void FolderIndex::add(archset::HostEntry entry) {
  const auto at = static_cast<std::uint32_t>(entries_.size());
  auto [first, added] = first_.try_emplace(upperAscii(entry.name), at);
  if (!added) {
    archset::HostEntry& was = entries_[first->second];
    if (was.name == entry.name) {  // the same entry again: it is now what it says
      was = std::move(entry);
      return;
    }
    if (auto other = others_.find(entry.name); other != others_.end()) {
      entries_[other->second] = std::move(entry);
      return;
    }
    // With Two held and TWO added, TWO is less: Two goes to others_ under its old position, and
    // first_ takes the slot that the push_back below fills.
    if (entry.name < was.name) {
      others_.emplace(was.name, first->second);
      first->second = at;
    } else {
      others_.emplace(entry.name, at);
    }
  }
  entries_.push_back(std::move(entry));
}

}  // namespace doscmd
