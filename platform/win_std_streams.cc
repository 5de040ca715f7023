/*
 * Reads and writes the process's standard handles directly, without buffering. Whether each stream
 * is a console is asked once, at construction, and kept.
 */
#include "platform/win_std_streams.h"

#include <windows.h>

namespace archset {
namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool writeStandardHandle(std::string_view bytes) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    // Long texts go out in pieces: 100000 bytes are offered as 65536 and then, if those are all
    // taken, 34464.
    const DWORD size = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
    // A write that succeeds with 0 bytes counts as failure, or the loop would never end.
    if (!::WriteFile(output, bytes.data(), size, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

WinStdStreams::WinStdStreams()
    : inputIsConsole_(isConsole(STD_INPUT_HANDLE)),
      outputIsConsole_(isConsole(STD_OUTPUT_HANDLE)) {}

void WinStdStreams::writeOutput(std::string_view bytes) {
  writeStandardHandle(bytes);
}

std::optional<unsigned char> WinStdStreams::readInputByte() {
  unsigned char byte = 0;
  DWORD got = 0;
  // ReadFile reports the end of a file as success with 0 bytes, so both tests are needed.
  if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got == 1) {
    return byte;
  }
  return std::nullopt;  // the end of the input (a broken pipe too), or one that cannot be read
}

}  // namespace archset
