#pragma once

// A fake terminal with the program's display and keys on it, for tests of
// everything that draws on the console through a terminal.

#include "console/fake_capabilities.h"
#include "console/fake_terminal.h"
#include "console/terminal_display.h"
#include "console/terminal_input.h"

namespace archset {

// The fake terminal itself (writes, calls, typed input), its keys and a
// TerminalDisplay on it with the capabilities given (xterm-256color's by
// default).
struct FakeTerminalDisplay : FakeTerminal {
  explicit FakeTerminalDisplay(TerminalSize size = {},
                               FakeCapabilities entry = FakeCapabilities::xterm256())
      : FakeTerminal(size), capabilities(std::move(entry)) {}

  FakeCapabilities capabilities;
  TerminalInput input{*this};
  TerminalDisplay display{*this, input, capabilities};
};

}  // namespace archset
