#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doscmd {

// Where the interpreter's messages go and its questions are answered: the
// standard output and input, which are normally the user's terminal.
class ConsoleIo {
 public:
  virtual ~ConsoleIo() = default;

  virtual void write(std::string_view bytes) = 0;

  // One line typed, without its line end; nullopt at the end of the input,
  // and when an ending signal interrupts the wait.
  virtual std::optional<std::string> readLine() = 0;

  // Whether both are a terminal, with this process in its foreground: a
  // user is there to read and to press a key.
  virtual bool interactive() = 0;

  // Waits for one key (keys typed before are dropped), or an ending signal.
  virtual void waitForKey() = 0;
};

}  // namespace doscmd
