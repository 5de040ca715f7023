#pragma once

#include <cerrno>
#include <functional>
#include <string_view>

#include <sys/types.h>

namespace archset {

// Calls a system call again while it fails with EINTR (a signal arrived
// before it could do anything) and returns its last result.
template <typename Call>
auto retryOnInterrupt(Call&& call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// The write(2) that writeAll uses; tests replace it to see partial writes
// and interruptions.
using WriteCall = std::function<ssize_t(int fd, const void* data, size_t size)>;
WriteCall& writeCallForTesting();

// Writes every byte to fd, going on after partial writes and EINTR. Returns
// false, with errno set, when the descriptor stops taking bytes (an error,
// or a write that takes nothing); how much was written is then lost to the
// caller, which treats the output as failed.
bool writeAll(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace archset
