/*
 * Turns DOS names into host entries, files and folders by asking the file system afresh on each
 * call; nothing is kept between calls. The other look-ups rest on findEntry: findSource adds the
 * program-name rule, sourceFiles uses findSource for a last name without wildcards, and
 * locateFolder applies findEntry once per path name. Results carry the host's own spelling, which
 * later calls then match exactly.
 */
#include "doscmd/host_lookup.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "platform/dos_case.h"
#include "platform/dos_pattern.h"

namespace doscmd {

using archset::endsWithIgnoringCase;
using archset::equalsIgnoringCase;
namespace {

using archset::HostEntry;
using archset::HostKind;

}  // namespace

std::optional<HostEntry> findEntry(archset::DosHostFs& fs, const std::string& folder,
                                   std::string_view name) {
  // The exact name costs one look-up; only a name in another case needs the
  // whole folder.
  std::optional<HostEntry> found = fs.entry(folder, std::string(name));
  if (found) return found;
  // A folder that cannot be listed counts as empty here, so the caller gets the same nullopt as
  // for a name that is not there.
  for (HostEntry& entry : fs.list(folder).value_or(std::vector<HostEntry>{})) {
    if (equalsIgnoringCase(entry.name, name) && (!found || entry.name < found->name)) {
      found = std::move(entry);
    }
  }
  return found;
}

std::optional<HostEntry> findSource(archset::DosHostFs& fs, const std::string& folder,
                                    std::string_view name) {
  std::optional<HostEntry> found = findEntry(fs, folder, name);
  if (found) return found;
  // The size test keeps a bare ".EXE" from becoming an empty base name. ARCHSET.EXE has 11
  // characters, so the first 7, ARCHSET, are looked up. An entry of any kind that matched the full
  // name has already ended the search above.
  if (name.size() > 4 &&
      (endsWithIgnoringCase(name, ".EXE") || endsWithIgnoringCase(name, ".COM"))) {
    found = findEntry(fs, folder, name.substr(0, name.size() - 4));
    if (found) found = fs.entry(folder, found->name);  // the listing tells no modes
    if (found && found->kind == HostKind::file && found->executable) return found;
  }
  return std::nullopt;
}

void sortByName(std::vector<HostEntry>& entries) {
  // Sorting swaps 4-byte positions instead of whole entries. For b, A the order becomes 1, 0, and
  // the loop below then moves A and b out in turn. Entries of equal name may end up either way
  // round.
  std::vector<std::uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::string_view(entries[a].name) < std::string_view(entries[b].name);
  });
  std::vector<HostEntry> sorted;
  sorted.reserve(entries.size());
  for (std::uint32_t i : order)
    sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

std::optional<std::vector<HostEntry>> sourceFiles(archset::DosHostFs& fs, const std::string& folder,
                                                  std::string_view lastName,
                                                  std::vector<HostEntry>* leftOut) {
  std::vector<HostEntry> files;
  if (archset::hasWildcards(lastName)) {
    std::optional<std::vector<HostEntry>> listed = fs.list(folder);
    if (!listed) return std::nullopt;
    for (HostEntry& entry : *listed) {
      // Another run's work (a copy being written) is no file of the folder.
      if (archset::isWorkName(entry.name) || !archset::matchesDosPattern(lastName, entry.name))
        continue;
      if (entry.kind == HostKind::file) {
        files.push_back(std::move(entry));
      } else if (leftOut) {
        // Entries are appended to whatever the caller's vector holds, and the sort below then
        // covers the whole of it. A last name without wildcards leaves the vector untouched.
        leftOut->push_back(std::move(entry));
      }
    }
    sortByName(files);
    if (leftOut) sortByName(*leftOut);
  } else if (auto entry = findSource(fs, folder, lastName);
             entry && entry->kind == HostKind::file) {
    files.push_back(std::move(*entry));
  }
  return files;
}

std::optional<std::string> locateFolder(archset::DosHostFs& fs, const DosPath& path,
                                        std::size_t count) {
  if (!path.drive) return std::nullopt;
  std::string folder = path.drive->root;
  // A count beyond the number of names stops at the last name. A count of 0 gives the drive's root
  // without asking whether it exists.
  for (std::size_t i = 0; i < count && i < path.names.size(); ++i) {
    if (archset::hasWildcards(path.names[i])) return std::nullopt;  // a pattern names no folder
    auto entry = findEntry(fs, folder, path.names[i]);
    if (!entry || entry->kind != HostKind::folder) return std::nullopt;
    folder = joinHostPath(folder, entry->name);
  }
  return folder;
}

std::optional<std::string> locateParent(archset::DosHostFs& fs, const DosPath& path) {
  // The empty test must come before the subtraction: 0 - 1 would wrap to a huge count, and
  // locateFolder would answer with the root. The last name itself is not looked up, so it need not
  // exist.
  if (path.namesFolder || path.names.empty()) return std::nullopt;
  return locateFolder(fs, path, path.names.size() - 1);
}

}  // namespace doscmd
