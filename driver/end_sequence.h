#pragma once

#include "lifecycle/run_end.h"

namespace archset {

class Console;
class Keyboard;
class OpenFiles;
class Signals;

// What every end of a run acts on.
struct EndServices {
  Console& console;
  Keyboard& keyboard;
  OpenFiles& openFiles;
  Signals& signals;
};

// Carries out the end of a run that `end` ended: the report (or "*Break*"),
// then the end sequence: every open file closed, the key wait after a
// failure when both standard input and output are the console, the console
// released, the signals released (their handling of the start put back). A failure while
// the files are closed is reported in its turn, and the sequence runs again
// for the files still open. Returns the exit code, which is always 0.
int endRun(RunEnd end, EndServices& services);

}  // namespace archset
