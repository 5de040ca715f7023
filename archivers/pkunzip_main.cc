// PKUNZIP.EXE for Windows.
#include "archivers/pkunzip_run.h"
#include "archivers/win_host.h"

int wmain() {
  return archivers::runOnWindows(archivers::runPkunzip);
}
