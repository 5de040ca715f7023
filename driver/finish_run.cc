/*
 * Sets the foreground to light grey for later text, clearing nothing.
 */
#include "driver/finish_run.h"

#include "console/console.h"

namespace archset {

void finishRun(Console& console) {
  console.setColor(Color::lightGrey);
}

}  // namespace archset
