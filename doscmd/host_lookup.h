#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/dos_host_fs.h"
#include "doscmd/dos_path.h"
#include "platform/shown_name.h"

namespace doscmd {

using archset::printableName;

// The entry a DOS name stands for in a host folder: the entry of exactly
// that name, else the first (in byte order) that equals it ignoring ASCII
// case. Any kind of entry; nullopt when none matches.
std::optional<archset::HostEntry> findEntry(archset::DosHostFs& fs, const std::string& folder,
                                            std::string_view name);

// As findEntry, for a file to be read: a program name ending in `.EXE` or
// `.COM` that matches no entry also stands for an executable regular file
// of its base name (`ARCHSET.EXE` finds the host program `archset`).
std::optional<archset::HostEntry> findSource(archset::DosHostFs& fs, const std::string& folder,
                                             std::string_view name);

// Puts entries in byte order of their names. Moves each entry once: a
// folder of many thousands is sorted by index, not entry by entry.
void sortByName(std::vector<archset::HostEntry>& entries);

// The regular files of a folder that a last name stands for: those that
// match it when it holds wildcards (matchesDosPattern), work entries left
// out, else the one findSource finds if it is a regular file. Sorted by
// name. nullopt when the folder of a pattern cannot be read. `leftOut`, if
// given, receives the other entries that a pattern matches (folders, links
// and the like; work entries not among them), sorted by name.
std::optional<std::vector<archset::HostEntry>> sourceFiles(
    archset::DosHostFs& fs, const std::string& folder, std::string_view lastName,
    std::vector<archset::HostEntry>* leftOut = nullptr);

// The host folder reached from the drive's root through the first `count`
// names of the path, each matched by findEntry and each a real folder (a
// symbolic link is not followed: the walk ends there). nullopt when the
// walk ends early.
std::optional<std::string> locateFolder(archset::DosHostFs& fs, const DosPath& path,
                                        std::size_t count);

// The folder that the whole path names.
inline std::optional<std::string> locateFolder(archset::DosHostFs& fs, const DosPath& path) {
  return locateFolder(fs, path, path.names.size());
}

// The folder that holds the path's last name; nullopt also when the path
// can only name a folder.
std::optional<std::string> locateParent(archset::DosHostFs& fs, const DosPath& path);

}  // namespace doscmd
