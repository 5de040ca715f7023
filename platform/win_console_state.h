#pragma once

namespace archset {

// What the program changes about the Windows console: the modes of its
// input and output, the colours (attributes), the cursor's size and
// visibility, the input and output code pages. noteConsoleStart() keeps
// them as the start has them; putConsoleStartBack() restores them, from
// any thread and from a handler (no allocation), as often as it is called.
// Nothing happens where standard input or output is no console.
void noteConsoleStart();
void putConsoleStartBack();

}  // namespace archset
