/*
 * Decides whether a folder is a mount point, simplest test first: the root by name, then the
 * device numbers of the folder and its parent, and the mount table only when those match. Nothing
 * is cached, so each call asks the system again.
 */
#include "doscmd/dos_host_mount.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace archset {
namespace {

// A field of mountinfo, whose blanks, tabs, line breaks and backslashes
// are written as \ and three octal digits.
std::string unescapeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank; a backslash without three octal digits after
    // it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool listedAsMounted(const std::string& folder) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    if (fields >> id >> parent >> device >> root >> mountPoint &&
        unescapeMountField(mountPoint) == folder) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool isMountPoint(const std::string& folder) {
  if (folder == "/") return true;
  struct stat self {};
  struct stat parent {};
  // lstat does not follow a final symbolic link, so a link to a mounted folder gives false.
  if (::lstat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
  if (::stat((folder + "/..").c_str(), &parent) != 0) return false;
  if (self.st_dev != parent.st_dev) return true;
  return listedAsMounted(folder);
}

}  // namespace archset
