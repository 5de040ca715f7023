#include "driver/end_sequence.h"

#include <chrono>
#include <thread>

#include "console/console.h"
#include "console/terminal_input.h"
#include "driver/fatal_report.h"
#include "driver/open_files.h"
#include "platform/signals.h"

namespace archset {
namespace {

// How long the key wait pauses before it discards the keys typed so far, so
// that keys pressed in the moment of the failure do not answer its prompt.
constexpr auto kKeyWaitPause = std::chrono::milliseconds(250);
// The bytes a single key sends arrive together; what follows its first byte
// within this time belongs to the same key.
constexpr int kRestOfKeyMs = 50;

bool waitsForKey(ErrorCode code, const Console& console) {
  return code != ErrorCode::none && !isShortForm(code) && console.inputIsConsole() &&
         console.outputIsConsole();
}

void keyWait(Console& console) {
  console.writePlain("\r\n");
  console.writePlain(messageText(ErrorCode::hitAnyKey));
  TerminalInput* keys = console.terminalInput();
  if (keys) {
    std::this_thread::sleep_for(kKeyWaitPause);
    keys->discardTypeAhead();
    keys->readByte(-1);
    while (keys->readByte(kRestOfKeyMs)) {
    }
  }
  console.writePlain("\r\n");
}

void endSequence(ErrorCode code, EndServices& services) {
  services.openFiles.closeAll();
  if (waitsForKey(code, services.console)) keyWait(services.console);
  // The short-form class hands nothing back on the system this was made for;
  // here the terminal would stay in the program's mode, so it is handed back
  // after every end.
  services.console.handBack();
  services.signals.restoreStart();
}

}  // namespace

int completeRun(RunEnd end, EndServices& services) {
  for (;;) {
    try {
      if (end.code == ErrorCode::breakKey) {
        if (TerminalInput* keys = services.console.terminalInput()) keys->discardTypeAhead();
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
