#pragma once

namespace archset {

class Console;

// The banner line: the product name, each letter in the colour of its
// place, then " ver1.0 Alpha". Leaves the foreground colour at dark grey.
void printBanner(Console& console);

// The help text, from the line after the banner. Leaves the colour at light cyan.
void printHelp(Console& console);

}  // namespace archset
