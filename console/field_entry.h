#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/field_parser.h"

namespace archset {

class Console;
class Keyboard;

// Turns a finished entry line into its value (nullopt: ask again).
using FieldParser = std::optional<std::string> (*)(std::string_view line);

// The one-line keyboard entry: prints the prompt at the cursor (no fit
// rule; nothing when empty), lets the user type and edit one line, ends it
// with a line end and returns its value (parseField). A line that forms no
// single value, or whose value finds no memory, is answered with "Redo from
// start" on the line after an empty one, and the entry is asked again with
// the prompt. Never returns otherwise: Ctrl-C ends the run through
// breakRun, the end of a redirected standard input through failRun.
//
// With standard output redirected, the prompt, the bell, the messages and
// the finished line (once, at Enter, with CR LF) go to standard output
// while the editing is shown on the screen; with standard input redirected
// as well, nothing is shown on the screen.
//
// The caller sets the colour first. keyboard is the run's one keyboard.
std::string readField(Console& console, Keyboard& keyboard, std::string_view prompt,
                      FieldParser parse = parseField);

}  // namespace archset
