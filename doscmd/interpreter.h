#pragma once

#include <string_view>

#include "doscmd/session.h"

namespace doscmd {

// Runs one command line: its first word, ignoring ASCII case, is DEL, MD,
// COPY, PKZIP or PKZIP.EXE, PKUNZIP or PKUNZIP.EXE; anything else is "Bad
// command or file name". An empty line does nothing.
void runCommandLine(Session& session, std::string_view line);

}  // namespace doscmd
