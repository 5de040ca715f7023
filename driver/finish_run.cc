#include "driver/finish_run.h"

#include "console/console.h"
#include "lifecycle/run_end.h"

namespace archset {

void finishRun(Console& console) {
  console.setColor(7);
  endProgram();
}

}  // namespace archset
