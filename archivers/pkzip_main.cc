// PKZIP.EXE for Windows.
#include "archivers/pkzip_run.h"
#include "archivers/win_host.h"

int wmain() {
  return archivers::runOnWindows(archivers::runPkzip);
}
