#pragma once

#include <optional>

#include "console/key.h"
#include "platform/console_keys.h"

namespace archset {

// The key that one key event of a key-reporting console (the Windows
// console) stands for, by the same table the terminal's decoder follows:
// the arrows, Home, End, Ins, Del, PgUp, PgDn, F1..F12 and their Shift,
// Ctrl and Alt forms by their virtual-key codes; Ctrl-Break (VK_CANCEL) is
// the break; Esc, Tab, Enter, Backspace by their keys, with Shift-Tab and
// Ctrl-Enter their own; a typed character as the code-page-437 byte whose
// glyph it is (a control character typed with Ctrl as controlKey says, a
// character that 437 lacks as one unbound key); Alt with a key as an
// unbound key, except AltGr (right Alt with left Ctrl, as Windows reports
// it), whose character is typed. nullopt for an event that is no key: a key
// released, a modifier or lock key alone, Ctrl with a digit that types
// nothing.
std::optional<Key> keyOfConsoleEvent(const ConsoleKeyEvent& event);

}  // namespace archset
