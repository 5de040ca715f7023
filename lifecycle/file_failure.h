#pragma once

#include "lifecycle/error_code.h"
#include "platform/file.h"

namespace archset {

// The numbered failure that a file step which did not succeed ends the run
// with: the program's one table from the host-neutral file errors to its
// failures. The same error means different things in different steps (a
// full disk while creating is no room for a new entry, while writing a full
// disk). Never ErrorCode::none for a failed status: an error nobody
// foresaw still fails the step. ErrorCode::none for a status that is ok.
ErrorCode errorCodeOf(const FileStatus& status);

}  // namespace archset
