#pragma once

#include <string_view>

#include "doscmd/session.h"

namespace doscmd {

// Runs one command line: its first word, ignoring ASCII case, is DEL, MD,
// COPY, PKZIP or PKZIP.EXE, PKUNZIP or PKUNZIP.EXE; anything else is "Bad
// command or file name". An empty line does nothing.
void runCommandLine(Session& session, std::string_view line);

// After a failed archiver run or COPY, on a terminal: "Press any key to
// continue . . .", and a wait for the key (or another ending signal), so
// that the message is read before the caller goes on and clears the
// screen. A break (SIGINT, SIGQUIT) is such a failure too; after SIGTERM
// or SIGHUP nothing is waited for.
void pauseAfterFailure(Session& session);

}  // namespace doscmd
