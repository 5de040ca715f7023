/*
 * Takes console input records one at a time and turns key records into ConsoleKeyEvent values.
 * Both loops consume from the same buffer, so a record dropped by eventWaiting() is gone for
 * readEvent() too.
 */
#include "platform/win_console_keys.h"

#include <windows.h>

namespace archset {
namespace {

HANDLE input() {
  return ::GetStdHandle(STD_INPUT_HANDLE);
}

ConsoleKeyEvent eventOf(const KEY_EVENT_RECORD& key) {
  ConsoleKeyEvent event;
  event.keyDown = key.bKeyDown != 0;
  event.virtualKey = key.wVirtualKeyCode;
  event.controlState = key.dwControlKeyState;
  event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
  event.repeatCount = key.wRepeatCount;
  return event;
}

}  // namespace

// Blocks until a key record arrives, pressed or released; nullopt means the read itself failed.
std::optional<ConsoleKeyEvent> WinConsoleKeys::readEvent() {
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!::ReadConsoleInputW(input(), &record, 1, &got)) return std::nullopt;
    if (got == 1 && record.EventType == KEY_EVENT) return eventOf(record.Event.KeyEvent);
  }
}

bool WinConsoleKeys::eventWaiting() {
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    // Peeked first: a read would block on an empty buffer.
    if (!::PeekConsoleInputW(input(), &record, 1, &got) || got == 0) return false;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return true;
    ::ReadConsoleInputW(input(), &record, 1, &got);  // no key pressed: dropped
  }
}

void WinConsoleKeys::discardEvents() {
  ::FlushConsoleInputBuffer(input());
}

}  // namespace archset
