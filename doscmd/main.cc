// doscmd: a DOS-style command interpreter stand-in, for running ArchivSet's
// commands on a Unix host with real ZIP files.
//
//   doscmd /C command-line
//
// runs one command and exits with its status. What it does, its commands,
// messages, signals and exit statuses are described in doscmd(1)
// (doc/doscmd.1); the statuses are ExitStatus in messages.h.
#include <ctime>
#include <string>
#include <vector>

#include "doscmd/command_log.h"
#include "doscmd/dos_host_console.h"
#include "doscmd/dos_host_fs.h"
#include "doscmd/dos_host_log.h"
#include "doscmd/dos_host_mount.h"
#include "doscmd/dos_host_signals.h"
#include "doscmd/drive_map.h"
#include "doscmd/interpreter.h"
#include "doscmd/session.h"
#include "platform/environment.h"

int main(int argc, char** argv) {
  archset::catchEndingSignals();
  doscmd::ConsoleIo& console = archset::systemConsole();
  std::string first = argc > 1 ? argv[1] : "";
  if (first != "/C" && first != "/c") {
    console.write("Usage: doscmd /C command-line\r\n");
    return doscmd::kBadCommandLine;
  }
  std::string line;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) line += ' ';
    line += argv[i];
  }
  archset::DosHostFs& fs = archset::systemDosHostFs();
  const std::vector<std::string> environment = archset::startEnvironment();
  const doscmd::DriveMap drives =
      doscmd::DriveMap::fromEnvironment(environment, fs, archset::isMountPoint);
  doscmd::Session session{fs, console, drives, archset::pendingSignal};
  doscmd::runCommandLine(session, line);
  doscmd::pauseAfterFailure(session);
  const int signal = archset::pendingSignal();
  if (std::optional<std::string> log = doscmd::commandLogFile(environment)) {
    const int status = signal != 0 ? 128 + signal : session.status;
    const std::string run = doscmd::commandLogRun(environment).value_or("");
    if (!archset::appendLogLine(*log,
                                doscmd::commandLogLine(std::time(nullptr), status, line, run))) {
      archset::reportLogFailure(doscmd::commandLogVariable(environment));
    }
  }
  // The command has removed its work folders; the signal ends the run.
  if (signal != 0) archset::endBySignal(signal);
  return session.status;
}
