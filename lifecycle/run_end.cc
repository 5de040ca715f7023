#include "lifecycle/run_end.h"

#include "platform/location_digits.h"

#include "lifecycle/memory_reserve.h"

namespace archset {

std::uint16_t fileId(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::uint16_t crc = 0;
  for (unsigned char byte : name) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

ReportLocation ReportLocation::of(const CallSite& where) {
  return {fileId(where.file), static_cast<std::uint16_t>(where.line)};
}

std::string ReportLocation::text() const {
  char digits[9];
  writeLocationDigits(digits, segment, offset);
  return std::string(digits, sizeof digits);
}

// The run ends from here on: the memory set aside for its end is given back
// first, so that the exception finds room however little is left.
void failRun(ErrorCode code, CallSite where) {
  releaseMemoryReserve();
  throw RunEnd{code, ReportLocation::of(where)};
}

void breakRun() {
  releaseMemoryReserve();
  throw RunEnd{ErrorCode::breakKey, {}};
}

}  // namespace archset
