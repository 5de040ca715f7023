#pragma once

namespace archset {

// How the interpreter stand-in meets the signals that end a run: the break
// keys (SIGINT, SIGQUIT), SIGTERM and SIGHUP are caught and noted; the
// command then stops at its next safe point, removes its work folders and
// the process ends by the signal (endBySignal). SIGPIPE is ignored: a
// closed output never stops the work half way, the writes fail instead.
// SIGXFSZ is ignored too: a file-size limit makes a write fail (EFBIG), as
// a full disk does, and the partial file is removed.
// The handlers do not restart system calls, so that a wait for a key ends.
// An ending signal that is ignored at start stays ignored.
void catchEndingSignals();

// The first ending signal that arrived, or 0.
int pendingSignal();

// Ends this process by the signal, as if it had not been caught; SIGQUIT,
// whose default action writes a core file, as exit status 128 + 3.
[[noreturn]] void endBySignal(int signal);

}  // namespace archset
