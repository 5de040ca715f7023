#pragma once

#include "platform/std_streams.h"

namespace archset {

// Standard input and output as file descriptors 0 and 1.
class PosixStdStreams final : public StdStreams {
 public:
  PosixStdStreams();

  bool inputIsConsole() const override { return inputIsConsole_; }
  bool outputIsConsole() const override { return outputIsConsole_; }
  void writeOutput(std::string_view bytes) override;
  std::optional<unsigned char> readInputByte() override;

 private:
  bool inputIsConsole_;
  bool outputIsConsole_;
};

}  // namespace archset
