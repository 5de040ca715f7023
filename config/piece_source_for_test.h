#pragma once

// Test-only: bytes handed to the configuration reader in pieces of a fixed
// size, to show that a field read across the end of one piece reads as in
// one.

#include <cstddef>
#include <string_view>

#include "config/config_reader.h"

namespace archset {

class PieceSource final : public ByteSource {
 public:
  PieceSource(std::string_view bytes, std::size_t pieceSize) : bytes_(bytes), size_(pieceSize) {}
  std::string_view next() override {
    std::string_view piece = bytes_.substr(0, size_);
    bytes_.remove_prefix(piece.size());
    return piece;
  }

 private:
  std::string_view bytes_;
  std::size_t size_;
};

}  // namespace archset
