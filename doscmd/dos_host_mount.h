#pragma once

#include <string>

namespace archset {

// Whether a host folder (a physical absolute path) is the root of a mounted
// file system: its device differs from its parent's, it is "/", or the
// system's list of mounts (/proc/self/mountinfo) names it, as it does a
// bind mount of a folder of the same device. False when it cannot be told.
bool isMountPoint(const std::string& folder);

}  // namespace archset
