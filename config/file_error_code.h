#pragma once

#include "lifecycle/error_code.h"
#include "platform/dos_failure.h"

namespace archset {

// The ErrorCode under which a failed file step is reported: the numbered
// failure of the same number. A failure without a number (none) still
// fails, as "Path/File access error".
ErrorCode errorCodeOf(DosFailure failure);

}  // namespace archset
