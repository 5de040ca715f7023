#pragma once

#include <string>

namespace archset {

// The host's files as its command interpreter sees them when it looks for
// a program by its file name alone (PKZIP.EXE). Only a host whose
// interpreter finds the archivers among the files has one; doscmd carries
// them itself.
class ProgramFiles {
 public:
  virtual ~ProgramFiles() = default;

  // Whether path (UTF-8; absolute, or relative to the current folder) names
  // a file: false for a folder, and for a name that is not there or cannot
  // be looked at.
  virtual bool isFile(const std::string& path) = 0;
};

}  // namespace archset
