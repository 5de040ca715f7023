#pragma once

#include "platform/console_keys.h"

namespace archset {

// The key events of the Windows console's input buffer (ReadConsoleInputW);
// other events (mouse, focus, window size) are skipped, and so are, for
// eventWaiting(), keys released: only a key pressed is waiting. The console's input
// mode is the display's to set (platform/win_console_display.h).
class WinConsoleKeys final : public ConsoleKeys {
 public:
  std::optional<ConsoleKeyEvent> readEvent() override;
  bool eventWaiting() override;
  void discardEvents() override;
};

}  // namespace archset
