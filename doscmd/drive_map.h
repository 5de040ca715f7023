#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/dos_host_fs.h"

namespace doscmd {

// A drive: a host folder that paths cannot leave.
struct Drive {
  char letter = 0;                   // 'A' to 'Z'; 0 for the stand-in drive (see DriveMap)
  std::string root;                  // physical absolute host path of the folder
  std::vector<std::string> current;  // the current folder: host names below root

  bool operator==(const Drive&) const = default;
};

// The drive letters and the current drive.
//
// Drive X is mapped by the environment variable DOSDRIVE_X (the letter in
// either case) to a host folder, resolved once to its physical path; a
// folder that does not exist leaves the letter unmapped. The current drive
// is the mapped drive whose folder holds the host's current folder (the
// most deeply nested one when several do), and its current folder is the
// host's. Every other drive's current folder is its root. When no mapped
// folder holds the host's current folder, a stand-in drive without a
// letter whose root is the host's current folder is the current drive: a
// path without a drive letter then stays inside the current folder.
//
// DOSDRIVE_X_MOUNT=required guards drive X: unless its folder is the root
// of a mounted file system (a medium that is not in leaves only the empty
// folder it is mounted on), the drive is not ready: it is not mapped, so
// that no command reads or writes there, and a command that names it says
// "Drive not ready".
class DriveMap {
 public:
  // `mapped` with physical roots; `cwd` the host's current folder.
  DriveMap(std::vector<Drive> mapped, std::optional<std::string> cwd);

  // Whether a physical host folder is the root of a mounted file system.
  using MountCheck = std::function<bool(const std::string& folder)>;

  // From environment entries ("NAME=value") and the host; without a
  // mount check, every guarded drive is not ready.
  static DriveMap fromEnvironment(const std::vector<std::string>& environment,
                                  archset::DosHostFs& fs, const MountCheck& isMounted = {});

  // The drive of a letter (either case); null when it is not mapped.
  const Drive* drive(char letter) const;

  // Null only when the host's current folder cannot be named.
  const Drive* current() const;

  const std::vector<Drive>& mapped() const { return mapped_; }

  // Whether a letter (either case) is a guarded drive that is not ready.
  bool notReady(char letter) const;

 private:
  std::string notReady_;  // the letters of guarded drives not ready
  std::vector<Drive> mapped_;
  std::optional<Drive> standIn_;             // the current drive when no mapped one is
  std::optional<std::size_t> currentIndex_;  // into mapped_
};

// root and names joined into one host path.
std::string joinHostPath(std::string_view root, const std::vector<std::string>& names,
                         std::size_t count);
inline std::string joinHostPath(std::string_view root, const std::vector<std::string>& names) {
  return joinHostPath(root, names, names.size());
}
std::string joinHostPath(std::string_view folder, std::string_view name);

}  // namespace doscmd
