#pragma once

#include "platform/program_files.h"

namespace archset {

// ProgramFiles through GetFileAttributesW: a name whose attributes can be
// read and that is no directory.
class WinProgramFiles final : public ProgramFiles {
 public:
  bool isFile(const std::string& path) override;
};

}  // namespace archset
