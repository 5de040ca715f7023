#include "platform/retry.h"

#include <unistd.h>

namespace archset {

namespace {
// The write call a test has put in place, made at its first use; none:
// write(2) itself, and a run makes nothing for it.
WriteCall* testWriteCall = nullptr;
}  // namespace

WriteCall& writeCallForTesting() {
  static WriteCall call = [](int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
  };
  testWriteCall = &call;
  return call;
}

bool writeAll(int fd, std::string_view bytes, std::size_t* written) {
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = retryOnInterrupt([&] {
      const char* from = bytes.data() + done;
      const std::size_t size = bytes.size() - done;
      return testWriteCall ? (*testWriteCall)(fd, from, size) : ::write(fd, from, size);
    });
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
