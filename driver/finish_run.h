#pragma once

namespace archset {

class Console;

// The closing sequence of the backup run, the restore run and the review
// menu's quit: foreground colour 7, then the normal end. Callers clear the
// screen just before, so the run ends on a blank screen.
[[noreturn]] void finishRun(Console& console);

}  // namespace archset
