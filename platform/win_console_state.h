#pragma once

namespace archset {

// What the program changes about the Windows console: the modes of its
// input and output, the colours (attributes), the cursor's size and
// visibility, the input and output code pages. noteConsoleStart() keeps
// them as the start has them; putConsoleStartBack() restores them, from
// any thread and from a handler (no allocation), as often as it is called.
// Nothing happens to a stream that is no console.
void noteConsoleStart();
void putConsoleStartBack();

// The console's screen the program draws on, as a HANDLE: standard output
// when that is the console; else, as on a terminal whose output is
// redirected, the console the process has all the same (CONOUT$), opened
// by noteConsoleStart(); null when the process has no console at all.
void* consoleOutput();

}  // namespace archset
