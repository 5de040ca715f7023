#include "driver/end_sequence.h"

#include <chrono>
#include <thread>

#include "console/console.h"
#include "console/keyboard.h"
#include "driver/fatal_report.h"
#include "lifecycle/memory_reserve.h"
#include "lifecycle/open_files.h"
#include "platform/signals.h"

namespace archset {
namespace {

// How long the key wait pauses before it discards the keys typed so far, so
// that keys pressed in the moment of the failure do not answer its prompt.
constexpr auto kKeyWaitPause = std::chrono::milliseconds(250);
bool waitsForKey(ErrorCode code, const Console& console) {
  return code != ErrorCode::none && !isShortForm(code) && console.inputIsConsole() &&
         (console.outputIsConsole() || console.outputIsTeletype());
}

void keyWait(Console& console, Keyboard& keyboard) {
  console.writePlain("\r\n");
  console.writePlain(messageText(ErrorCode::hitAnyKey));
  std::this_thread::sleep_for(kKeyWaitPause);
  keyboard.discardTypeAhead();
  keyboard.readKey();  // any key, Ctrl-C too; a terminal that is gone ends the wait
  console.writePlain("\r\n");
}

void endSequence(ErrorCode code, EndServices& services) {
  services.openFiles.closeAll();
  if (waitsForKey(code, services.console)) keyWait(services.console, services.keyboard);
  // The short-form class hands nothing back on the system this was made for;
  // here the terminal would stay in the program's mode, so it is handed back
  // after every end.
  services.console.release();
  services.signals.release();
}

}  // namespace

int endRun(RunEnd end, EndServices& services) {
  // Whatever the run left of the memory set aside at start is the end's, as
  // it needs it.
  giveMemoryReserveOnDemand();
  for (;;) {
    try {
      if (end.code == ErrorCode::breakKey) {
        services.keyboard.discardTypeAhead();
        services.console.writePlain(messageText(ErrorCode::breakKey));
      } else if (end.code != ErrorCode::none) {
        services.console.writePlain(reportText(end.code, end.location, moduleName()));
      }
      endSequence(end.code, services);
      return 0;
    } catch (const RunEnd& failure) {
      end = failure;  // a file failed while it was closed: report it, go on
    }
  }
}

}  // namespace archset
