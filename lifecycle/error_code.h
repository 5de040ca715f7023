#pragma once

#include <cstdint>
#include <string_view>

namespace archset {

// A failure's code: the high byte is its class, the low byte its number.
//   00h  a numbered failure of an operation (its text is kept under 10h)
//   80h  texts of keyboard entry and of the report itself; 800Dh is the break
//   90h  a broken internal state
//   98h  start-up and memory management: short report, no key wait
enum class ErrorCode : std::uint16_t {
  none = 0x0000,

  illegalFunctionCall = 5,
  overflow = 6,
  outOfMemory = 7,
  divisionByZero = 11,
  outOfStringSpace = 14,
  deviceFault = 25,
  fileNotFound = 53,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEndOfFile = 62,
  tooManyFiles = 67,
  permissionDenied = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  pathFileAccessError = 75,
  pathNotFound = 76,

  redoFromStart = 0x8000,
  hitAnyKey = 0x8007,
  inText = 0x8008,
  moduleText = 0x800B,
  atAddressText = 0x800C,
  breakKey = 0x800D,

  stringSpaceCorrupt = 0x9000,
  outOfStackSpace = 0x9007,

  requiresDos = 0x9800,
  startOutOfMemory = 0x9802,
  memoryArenaError = 0x9803,
  farHeapCorrupt = 0x9804,
};

constexpr std::uint16_t codeValue(ErrorCode code) {
  return static_cast<std::uint16_t>(code);
}

// The 98xxh class is reported in the short form, without the location and
// without the key wait; everything below it in the long form.
constexpr bool isShortForm(ErrorCode code) {
  return codeValue(code) >= 0x9800;
}

// The text the report shows for a code. A numbered failure (class 00h) is
// looked up under class 10h; a code without a text gives "Unprintable error".
std::string_view messageText(ErrorCode code);

}  // namespace archset
