#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "doscmd/console_io.h"
#include "doscmd/dos_host_fs.h"
#include "doscmd/drive_map.h"
#include "doscmd/messages.h"

namespace doscmd {

// What a command works with, and how it ended.
struct Session {
  archset::DosHostFs& fs;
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
    sayLater(message);
    flush();
  }

  // A line of a long listing (a file archived or put in place): kept with
  // the lines before it until flush(), so that thousands of them cost a
  // few writes.
  void sayLater(std::string_view message) {
    pending_.append(message).append(kLineEnd);
    if (pending_.size() >= 16 * 1024) flush();
  }

  // Bytes kept as sayLater keeps its lines (an archiver's output, its line
  // ends its own).
  void writeLater(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= 16 * 1024 && pending_.ends_with(kLineEnd)) flush();
  }

  // Writes the lines kept so far, in one write: a line is never split.
  void flush() {
    if (pending_.empty()) return;
    console.write(pending_);
    pending_.clear();
  }

  // A failure's message; the first failure sets the exit status.
  void fail(ExitStatus code, std::string_view message) {
    say(message);
    if (status == kDone) status = code;
  }

  std::string pending_ = {};  // lines said later, not yet written
};

}  // namespace doscmd
