#include "platform/posix_std_streams.h"

#include <unistd.h>

#include "platform/retry.h"

namespace archset {

PosixStdStreams::PosixStdStreams()
    : inputIsConsole_(::isatty(STDIN_FILENO) == 1), outputIsConsole_(::isatty(STDOUT_FILENO) == 1) {}

void PosixStdStreams::writeOutput(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

std::optional<unsigned char> PosixStdStreams::readInputByte() {
  unsigned char byte;
  ssize_t got = retryOnInterrupt([&] { return ::read(STDIN_FILENO, &byte, 1); });
  if (got == 1) return byte;
  return std::nullopt;  // end of input, or an input that cannot be read any more
}

}  // namespace archset
