/*
 * Translates a DosFailure into the ErrorCode of the same name through a switch, so the two enums
 * need not share numeric values.
 */
#include "config/file_error_code.h"

namespace archset {

ErrorCode errorCodeOf(DosFailure failure) {
  // Without a default label, compilers that check enum switches can warn about an enumerator not
  // handled here.
  switch (failure) {
    case DosFailure::deviceFault:
      return ErrorCode::deviceFault;
    case DosFailure::fileNotFound:
      return ErrorCode::fileNotFound;
    case DosFailure::deviceIoError:
      return ErrorCode::deviceIoError;
    case DosFailure::diskFull:
      return ErrorCode::diskFull;
    case DosFailure::tooManyFiles:
      return ErrorCode::tooManyFiles;
    case DosFailure::permissionDenied:
      return ErrorCode::permissionDenied;
    case DosFailure::diskNotReady:
      return ErrorCode::diskNotReady;
    case DosFailure::diskMediaError:
      return ErrorCode::diskMediaError;
    case DosFailure::pathFileAccessError:
      return ErrorCode::pathFileAccessError;
    case DosFailure::pathNotFound:
      return ErrorCode::pathNotFound;
    case DosFailure::none:
      break;
  }
  // Reached by none, through the break.
  return ErrorCode::pathFileAccessError;
}

}  // namespace archset
