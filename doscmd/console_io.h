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

  // One line typed, without its line end; nullopt at the end of the input.
  virtual std::optional<std::string> readLine() = 0;
};

}  // namespace doscmd
