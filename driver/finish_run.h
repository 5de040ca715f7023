#pragma once

namespace archset {

class Console;

// The closing sequence of the backup run, the restore run and the review
// menu's quit: foreground colour light grey. The jobs clear the screen just before
// they return, so the run ends on a blank screen; the driver then ends the
// run normally.
void finishRun(Console& console);

}  // namespace archset
