#pragma once

#include <cstdint>

namespace archset {

// The sixteen text colours of the PC, by their number.
enum class Color : std::uint8_t {
  black = 0,
  blue = 1,
  green = 2,
  cyan = 3,
  red = 4,
  magenta = 5,
  brown = 6,
  lightGrey = 7,
  darkGrey = 8,
  lightBlue = 9,
  lightGreen = 10,
  lightCyan = 11,
  lightRed = 12,
  lightMagenta = 13,
  yellow = 14,
  brightWhite = 15,
};

constexpr int colorNumber(Color color) {
  return static_cast<int>(color);
}

}  // namespace archset
