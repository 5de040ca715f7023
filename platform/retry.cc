#include "platform/retry.h"

#include <unistd.h>

namespace archset {

WriteCall& writeCallForTesting() {
  static WriteCall call = [](int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
  };
  return call;
}

bool writeAll(int fd, std::string_view bytes, std::size_t* written) {
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = retryOnInterrupt(
        [&] { return writeCallForTesting()(fd, bytes.data() + done, bytes.size() - done); });
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written) *written = done;
  return ok;
}

}  // namespace archset
