#pragma once

#include <string>
#include <string_view>

namespace archset {

// A host name (or any outside value) as a message may show it, so that no
// byte of it can act on the terminal; the name itself is never changed.
// Valid UTF-8 is shown as it is, except that the controls (C0, DEL, the C1
// characters U+0080 to U+009F) and the invisible format characters (the
// bidirectional marks, embeddings, overrides and isolates, zero-width
// characters, the line and paragraph separators, the byte order mark and
// the like) are each shown as `?`. A name that is not valid UTF-8 (a DOS
// name in code page 437) is shown through the PC screen's glyph of each
// byte from 0x80 up, its control bytes as `?`: no byte from 0x80 to 0xFF
// reaches the terminal outside a valid UTF-8 character.
std::string printableName(std::string_view name);

}  // namespace archset
