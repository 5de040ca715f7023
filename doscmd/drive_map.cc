/*
 * Builds the drive table from environment entries and decides which drive is current.
 * fromEnvironment filters the entries, resolves their folders through the host and sets guarded
 * drives aside, then gives the rest to the constructor, which compares the host's current folder
 * with each root by way of namesBelow. joinHostPath goes the other way, from a root and names to a
 * host path. Containment is decided on text alone, so roots and current folder must be physical
 * paths.
 */
#include "doscmd/drive_map.h"

#include <algorithm>

#include "platform/dos_case.h"

namespace doscmd {

using archset::upperAscii;
namespace {

constexpr std::string_view kPrefix = "DOSDRIVE_";

// Whether DOSDRIVE_X_MOUNT=required is among the entries (the letter and
// the value in either case).
bool mountRequired(const std::vector<std::string>& environment, char letter) {
  for (std::string_view entry : environment) {
    constexpr std::string_view kSuffix = "_MOUNT=";
    if (entry.size() < kPrefix.size() + 1 + kSuffix.size() || !entry.starts_with(kPrefix)) {
      continue;
    }
    std::string_view rest = entry.substr(kPrefix.size());
    if (upperAscii(rest[0]) != letter || !rest.substr(1).starts_with(kSuffix)) continue;
    // The first such entry for the letter decides; later ones are not looked at.
    return upperAscii(rest.substr(1 + kSuffix.size())) == "REQUIRED";
  }
  return false;
}

// The names below root in path, when path is root or inside it.
std::optional<std::vector<std::string>> namesBelow(std::string_view root, std::string_view path) {
  if (!path.starts_with(root)) return std::nullopt;
  std::string_view rest = path.substr(root.size());
  // The rest must begin at a slash, or a sibling would pass: root /srv/bbs and path /srv/bbs2
  // leave "2". Root "/" has already used up that slash.
  if (!rest.empty() && root != "/" && rest[0] != '/') return std::nullopt;
  std::vector<std::string> names;
  while (!rest.empty()) {
    std::size_t start = rest.find_first_not_of('/');
    if (start == std::string_view::npos) break;
    rest = rest.substr(start);
    std::size_t end = rest.find('/');
    names.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? "" : rest.substr(end);
  }
  return names;
}

}  // namespace

DriveMap::DriveMap(std::vector<Drive> mapped, std::optional<std::string> cwd)
    : mapped_(std::move(mapped)) {
  for (Drive& drive : mapped_)
    drive.current.clear();
  if (!cwd) return;
  std::vector<std::string> bestNames;
  for (std::size_t i = 0; i < mapped_.size(); ++i) {
    auto names = namesBelow(mapped_[i].root, *cwd);
    // Roots that hold the same folder lie one inside another, so the longest is the innermost. On
    // equal length the earlier entry stays.
    if (names && (!currentIndex_ || mapped_[i].root.size() > mapped_[*currentIndex_].root.size())) {
      currentIndex_ = i;
      bestNames = std::move(*names);
    }
  }
  if (currentIndex_) {
    mapped_[*currentIndex_].current = std::move(bestNames);
  } else {
    standIn_ = Drive{0, *cwd, {}};
  }
}

DriveMap DriveMap::fromEnvironment(const std::vector<std::string>& environment,
                                   archset::DosHostFs& fs, const MountCheck& isMounted) {
  std::vector<Drive> mapped;
  std::string notReady;
  for (std::string_view entry : environment) {
    if (entry.size() < kPrefix.size() + 2 || !entry.starts_with(kPrefix)) continue;
    char letter = upperAscii(entry[kPrefix.size()]);
    // This also drops DOSDRIVE_A_MOUNT=required, which has '_' after the letter; mountRequired
    // reads it.
    if (letter < 'A' || letter > 'Z' || entry[kPrefix.size() + 1] != '=') continue;
    std::string_view value = entry.substr(kPrefix.size() + 2);
    if (value.empty()) continue;
    if (std::any_of(mapped.begin(), mapped.end(),
                    [&](const Drive& d) { return d.letter == letter; }) ||
        notReady.find(letter) != std::string::npos)
      continue;  // the first entry of a letter counts
    std::optional<std::string> root = fs.realFolder(std::string(value));
    // Tested before the plain mapping, so a guarded drive whose folder does not exist is not ready
    // rather than just unmapped. Calling an empty isMounted would throw.
    if (mountRequired(environment, letter) && !(root && isMounted && isMounted(*root))) {
      notReady += letter;
    } else if (root) {
      mapped.push_back(Drive{letter, *root, {}});
    }
  }
  DriveMap drives(std::move(mapped), fs.currentFolder());
  drives.notReady_ = std::move(notReady);
  return drives;
}

bool DriveMap::notReady(char letter) const {
  return notReady_.find(upperAscii(letter)) != std::string::npos;
}

// The result points into mapped_, so it must not outlive this map or an assignment to it.
const Drive* DriveMap::drive(char letter) const {
  letter = upperAscii(letter);
  for (const Drive& drive : mapped_) {
    if (drive.letter == letter) return &drive;
  }
  return nullptr;
}

const Drive* DriveMap::current() const {
  if (currentIndex_) return &mapped_[*currentIndex_];
  return standIn_ ? &*standIn_ : nullptr;
}

std::string joinHostPath(std::string_view root, const std::vector<std::string>& names,
                         std::size_t count) {
  std::string path(root);
  for (std::size_t i = 0; i < count && i < names.size(); ++i) {
    // Root "/" already ends in the separator: with srv and bbs it gives /srv/bbs, not //srv/bbs.
    if (path.empty() || path.back() != '/') path.push_back('/');
    path += names[i];
  }
  return path;
}

std::string joinHostPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += name;
  return path;
}

}  // namespace doscmd
