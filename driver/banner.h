#pragma once

namespace archset {

class Console;

// The banner line: the product name, each letter in the colour of its
// place, then " ver1.0 Alpha". Leaves the foreground colour at 8.
void printBanner(Console& console);

// The help text, from the line after the banner. Leaves the colour at 11.
void printHelp(Console& console);

}  // namespace archset
