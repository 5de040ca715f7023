#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "doscmd/drive_map.h"

namespace doscmd {

// A DOS path placed on its drive, names not yet matched against the host.
struct DosPath {
  const Drive* drive = nullptr;
  // The names from the drive's root, `..` and `.` already applied. None is
  // empty, `.` or `..`, and none holds `/`, `:` or a NUL byte, so the
  // host path they form never leaves the drive's folder. Only the last may
  // hold wildcards.
  std::vector<std::string> names;
  // The path can only name a folder: a bare drive (`A:`), a root (`\`), or
  // a path ending in a separator, `.` or `..`.
  bool namesFolder = false;

  // The last name, or "" when there are none.
  const std::string& lastName() const;
};

enum class PathProblem {
  none,
  invalidDrive,  // a drive letter that is not mapped; or no current drive
  invalidName,   // a name no DOS file can have, or wildcards before the last name
};

struct ParsedPath {
  PathProblem problem = PathProblem::none;
  DosPath path;
};

// Parses a DOS path:
//  - `X:` first names drive X; a bare `X:` is its current folder. Without
//    a letter the path is on the current drive.
//  - `\` (and `/`, which DOS takes as well) separates names; a path that
//    begins with one starts at the drive's root, any other at the drive's
//    current folder.
//  - Empty names and `.` are skipped; `..` goes up one name and stops at
//    the root.
//  - `:` and NUL are no part of any name; `*` and `?` only of the last.
ParsedPath parseDosPath(const DriveMap& drives, std::string_view text);

}  // namespace doscmd
