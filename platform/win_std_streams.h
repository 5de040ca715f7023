#pragma once

#include "platform/std_streams.h"

namespace archset {

// Standard input and output as the process's standard handles; a stream is
// the console when the handle is a console's (GetConsoleMode succeeds).
// Bytes go through unchanged: on the console in its output code page.
class WinStdStreams final : public StdStreams {
 public:
  WinStdStreams();

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  void writeOutput(std::string_view bytes) override;
  std::optional<unsigned char> readInputByte() override;

 private:
  bool inputIsConsole_;
  bool outputIsConsole_;
};

// Every byte to the standard output handle; false when it stops taking
// them. No allocation.
bool writeStandardHandle(std::string_view bytes);

}  // namespace archset
