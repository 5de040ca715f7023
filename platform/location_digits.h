#pragma once

#include <cstdint>

namespace archset {

// The nine characters of a report location, "SSSS:OOOO": the segment and
// the offset in four upper-case hex digits each. Async-signal-safe, so that
// a signal handler writes a location the same way as the report does.
constexpr void writeLocationDigits(char (&out)[9], std::uint16_t segment, std::uint16_t offset) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i) {
    out[i] = kDigits[segment & 0xF];
    out[5 + i] = kDigits[offset & 0xF];
    segment = static_cast<std::uint16_t>(segment >> 4);
    offset = static_cast<std::uint16_t>(offset >> 4);
  }
  out[4] = ':';
}

}  // namespace archset
