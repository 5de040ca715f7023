#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "doscmd/dos_host_fs.h"

namespace doscmd {

// The entries of one folder, read once, for finding many names in it as
// findEntry does (host_lookup.h): the entry of exactly the name, else the
// first in byte order that equals it ignoring ASCII case. Each look-up
// costs the same however large the folder.
class FolderIndex {
 public:
  explicit FolderIndex(std::vector<archset::HostEntry> entries);

  // nullptr when no entry matches.
  const archset::HostEntry* find(std::string_view name) const;

  // An entry that is there from now on (a file just put in place).
  void add(archset::HostEntry entry);

 private:
  std::vector<archset::HostEntry> entries_;
  // Upper-cased name -> the entry first in byte order among those it
  // folds; one map node per entry, as a folder seldom holds two names
  // that differ in case only.
  std::unordered_map<std::string, std::uint32_t> first_;
  std::unordered_map<std::string, std::uint32_t> others_;  // exact name -> any other entry
};

}  // namespace doscmd
