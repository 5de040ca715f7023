#pragma once

#include <optional>
#include <string_view>

namespace archset {

// The process's standard input and output, as the program's own operations
// use them when they are not the console.
class StdStreams {
 public:
  virtual ~StdStreams() = default;

  // Whether each stream is the console (a terminal) or redirected.
  virtual bool inputIsConsole() const = 0;
  virtual bool outputIsConsole() const = 0;

  // Writes every byte to standard output, unchanged.
  virtual void writeOutput(std::string_view bytes) = 0;

  // One byte from standard input; nullopt when it has no more.
  virtual std::optional<unsigned char> readInputByte() = 0;
};

}  // namespace archset
