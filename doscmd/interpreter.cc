#include "doscmd/interpreter.h"

#include <csignal>

#include "doscmd/command_line.h"
#include "doscmd/copy_command.h"
#include "doscmd/del_command.h"
#include "doscmd/md_command.h"
#include "doscmd/pkunzip_command.h"
#include "doscmd/pkzip_command.h"
#include "platform/dos_case.h"

namespace doscmd {

using archset::upperAscii;

namespace {

// A command that names a guarded drive whose medium is not in does
// nothing there, nor anywhere else.
bool namesDriveNotReady(const Session& session, const std::vector<Word>& args) {
  for (const Word& word : args) {
    if (word.text.size() >= 2 && word.text[1] == ':' && session.drives.notReady(word.text[0])) {
      return true;
    }
  }
  return false;
}

}  // namespace

void runCommandLine(Session& session, std::string_view line) {
  std::vector<Word> words = splitCommandLine(line);
  if (words.empty()) return;
  const std::string command = upperAscii(words.front().text);
  const std::vector<Word> args(words.begin() + 1, words.end());
  const bool known = command == "DEL" || command == "MD" || command == "COPY" ||
                     command == "PKZIP" || command == "PKZIP.EXE" || command == "PKUNZIP" ||
                     command == "PKUNZIP.EXE";
  if (known && namesDriveNotReady(session, args)) {
    session.fail(kCannotDo, kDriveNotReady);
  } else if (command == "DEL") {
    runDel(session, args);
  } else if (command == "MD") {
    runMd(session, args);
  } else if (command == "COPY") {
    session.pauseAfter = true;
    runCopy(session, args);
  } else if (command == "PKZIP" || command == "PKZIP.EXE") {
    session.pauseAfter = true;
    runPkzip(session, args);
  } else if (command == "PKUNZIP" || command == "PKUNZIP.EXE") {
    session.pauseAfter = true;
    runPkunzip(session, args);
  } else {
    session.fail(kBadCommandLine, kBadCommand);
  }
  session.flush();
}

void pauseAfterFailure(Session& session) {
  // A break key typed at the terminal ends the command, not the caller
  // (archset leaves both to its commands): its message is read like any
  // other failure's. SIGTERM and SIGHUP end the caller too (archset passes
  // them on when it is itself ended, and kills what is left after a
  // grace): nobody is there to press a key.
  const int signal = session.signalled();
  const bool isBreak = signal == SIGINT || signal == SIGQUIT;
  if (session.status == kDone || !session.pauseAfter || (signal != 0 && !isBreak)) return;
  if (!session.console.interactive()) return;
  session.console.write(kPressAnyKey);
  session.console.waitForKey();
  session.console.write(kLineEnd);
}

}  // namespace doscmd
