#pragma once

#include <optional>
#include <string>
#include <vector>

#include "doscmd/dos_host_fs.h"

namespace doscmd {

// A private work folder inside a folder, for as long as the object lives:
// removed with everything in it however the command ends (an ending
// signal included, since every command returns to remove its own).
class WorkFolder {
 public:
  WorkFolder(archset::DosHostFs& fs, const std::string& inside)
      : fs_(fs), path_(fs.makePrivateFolder(inside, &failure_)) {}
  ~WorkFolder() {
    if (path_) fs_.removeTree(*path_);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // nullopt when none could be made.
  const std::optional<std::string>& path() const { return path_; }
  // Without a path: whether the disk had no room for it.
  bool noSpace() const { return !path_ && failure_ == archset::HostResult::noSpace; }
  // Without a path: why none could be made.
  archset::HostResult failure() const { return failure_; }

 private:
  archset::DosHostFs& fs_;
  archset::HostResult failure_ = archset::HostResult::done;
  std::optional<std::string> path_;
};

// The entries of a folder, after removing the work entries that runs
// killed outright left in it (their owner gone); those in use by another
// run are kept out of the list too. nullopt when the folder cannot be read.
std::optional<std::vector<archset::HostEntry>> listWithoutAbandonedWork(archset::DosHostFs& fs,
                                                                        const std::string& folder);

}  // namespace doscmd
