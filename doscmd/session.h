#pragma once

#include <string_view>

#include "doscmd/console_io.h"
#include "doscmd/drive_map.h"
#include "doscmd/messages.h"
#include "doscmd/dos_host_fs.h"
#include "doscmd/dos_host_spawn.h"

namespace doscmd {

// What a command works with.
struct Session {
  archset::DosHostFs& fs;
  archset::DosHostSpawn& spawn;
  ConsoleIo& console;
  const DriveMap& drives;

  // A message on a line of its own.
  void say(std::string_view message) {
    console.write(message);
    console.write(kLineEnd);
  }
};

}  // namespace doscmd
