#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "doscmd/console_io.h"
#include "doscmd/drive_map.h"
#include "doscmd/messages.h"
#include "doscmd/dos_host_fs.h"
#include "doscmd/dos_host_spawn.h"

namespace doscmd {

// What a command works with, and how it ended.
struct Session {
  archset::DosHostFs& fs;
  archset::DosHostSpawn& spawn;
  ConsoleIo& console;
  const DriveMap& drives;
  // The ending signal that has arrived (0: none); a command stops at its
  // next safe point once there is one.
  std::function<int()> signalled = [] { return 0; };

  // The run's exit status: the first failure's (ExitStatus).
  int status = kDone;
  // A failure whose message the user must read before the caller goes on
  // (an archiver run, a COPY): main waits for a key on a terminal.
  bool pauseAfter = false;

  // A message on a line of its own.
  void say(std::string_view message) {
    std::string line;
    line.reserve(message.size() + kLineEnd.size());
    line.append(message).append(kLineEnd);
    console.write(line);  // one write: a line is never split by a signal
  }

  // A failure's message; the first failure sets the exit status.
  void fail(ExitStatus code, std::string_view message) {
    say(message);
    if (status == kDone) status = code;
  }
};

}  // namespace doscmd
