/*
 * Finds the text that the report shows for a failure code. messageText moves class 00h to class
 * 10h, searches one table by code and falls back to the entry 10FFh. The search is binary, so it
 * depends on the table's order.
 */
#include "lifecycle/error_code.h"

#include <algorithm>
#include <array>
#include <utility>

namespace archset {
namespace {

struct Message {
  std::uint16_t code;
  std::string_view text;
};

// Sorted by code. Numbered failures are stored under class 10h.
constexpr std::array kMessages{
    Message{0x1005, "Illegal function call"},
    Message{0x1006, "Overflow"},
    Message{0x1007, "Out of memory"},
    Message{0x100B, "Division by zero"},
    Message{0x100E, "Out of string space"},
    Message{0x1019, "Device fault"},
    Message{0x1035, "File not found"},
    Message{0x1039, "Device I/O error"},
    Message{0x103D, "Disk full"},
    Message{0x103E, "Input past end of file"},
    Message{0x1043, "Too many files"},
    Message{0x1046, "Permission denied"},
    Message{0x1047, "Disk not ready"},
    Message{0x1048, "Disk-media error"},
    Message{0x104B, "Path/File access error"},
    Message{0x104C, "Path not found"},
    Message{0x10FF, "Unprintable error"},
    Message{0x8000, "Redo from start"},
    Message{0x8007, "Hit any key to return to system"},
    Message{0x8008, " in "},
    Message{0x800B, "module "},
    Message{0x800C, " at address "},
    Message{0x800D, "*Break*"},
    Message{0x9000, "String space corrupt"},
    Message{0x9007, "Out of stack space"},
    Message{0x9800, "Requires DOS 2.10 or later"},
    Message{0x9802, "Out of memory"},
    Message{0x9803, "DOS memory-arena error"},
    Message{0x9804, "Far heap corrupt"},
};

// A misplaced entry stops the build. Equal codes would pass, and the search would then find the
// first of them.
static_assert(std::is_sorted(kMessages.begin(), kMessages.end(),
                             [](const Message& a, const Message& b) { return a.code < b.code; }));

// Empty when the code has no entry: for 1001h the search stops at 1005h, which is not equal.
std::string_view find(std::uint16_t code) {
  auto it = std::lower_bound(kMessages.begin(), kMessages.end(), code,
                             [](const Message& m, std::uint16_t c) { return m.code < c; });
  return it != kMessages.end() && it->code == code ? it->text : std::string_view{};
}

}  // namespace

std::string_view messageText(ErrorCode code) {
  std::uint16_t value = codeValue(code);
  // fileNotFound is 53, that is 0035h, and becomes 1035h. Codes with a nonzero high byte keep
  // their value.
  if (value >> 8 == 0x00) value |= 0x1000;
  std::string_view text = find(value);
  return text.empty() ? find(0x10FF) : text;
}

}  // namespace archset
