#pragma once

#include <cstdint>
#include <optional>

namespace archset {

// One key event of a console that reports keys rather than bytes (the
// Windows console's KEY_EVENT records), in the console's own terms: which
// key, which modifiers were down, and the character it types, if any.
struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t virtualKey = 0;    // the Windows virtual-key code
  std::uint32_t controlState = 0;  // kRightAlt, kLeftAlt, ... as the console reports them
  char16_t character = 0;          // UTF-16; 0 for a key that types none
  std::uint16_t repeatCount = 1;

  friend bool operator==(const ConsoleKeyEvent&, const ConsoleKeyEvent&) = default;
};

// The bits of ConsoleKeyEvent::controlState (the values Windows gives them).
namespace console_state {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kEnhanced = 0x0100;
}  // namespace console_state

// The key events of such a console, in the order they were typed.
class ConsoleKeys {
 public:
  virtual ~ConsoleKeys() = default;

  // The next key event, waiting as long as it takes; nullopt when the
  // console is gone. Events other than keys are skipped.
  virtual std::optional<ConsoleKeyEvent> readEvent() = 0;
  // Whether a key pressed can be read without waiting (a key released
  // ahead of it may be dropped here).
  virtual bool eventWaiting() = 0;
  // Drops every event typed and not yet read.
  virtual void discardEvents() = 0;
};

}  // namespace archset
