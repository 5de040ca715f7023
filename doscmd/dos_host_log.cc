#include "doscmd/dos_host_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace archset {

bool appendLogLine(const std::string& file, std::string_view line) {
  int fd;
  do {
    fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  return written == static_cast<ssize_t>(line.size()) && closed;
}

void reportLogFailure() {
  static constexpr char kLine[] = "doscmd: the log that DOSCMD_LOG names cannot be written\n";
  ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  static_cast<void>(written);
}

}  // namespace archset
