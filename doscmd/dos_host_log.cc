/*
 * Appends a line to a log with raw system calls, and words the notice for standard error when a
 * log cannot be written.
 */
#include "doscmd/dos_host_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/retry.h"

namespace archset {

bool appendLogLine(const std::string& file, std::string_view line) {
  const int fd = retryOnInterrupt([&] {
    return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  });
  if (fd < 0) return false;
  // One write, so that the line is appended whole.
  const ssize_t written = retryOnInterrupt([&] { return ::write(fd, line.data(), line.size()); });
  // An interrupted close still counts, since Linux has released the descriptor by then; closing
  // again could hit one that another thread has just opened.
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  return written == static_cast<ssize_t>(line.size()) && closed;
}

void reportLogFailure(std::string_view variable) {
  std::string line = "doscmd: the log that ";
  line += variable;
  line += " names cannot be written\n";
  ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  static_cast<void>(written);
}

}  // namespace archset
