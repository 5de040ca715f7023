/*
 * Runs the host's unzip in test mode on a finished archive and turns the way that run ended into
 * true or a single failure on the session.
 */
#include "doscmd/archive_check.h"

#include "doscmd/pkunzip_command.h"

namespace doscmd {

bool checkNewArchive(Session& session, std::string_view folder, std::string_view name,
                     std::string_view notMade) {
  using archset::HostRunEnd;
  std::optional<std::string> unzip = session.spawn.findProgram("unzip");
  HostRunEnd end;
  if (unzip) {
    // The "--" ends unzip's options, so a path that begins with a dash is still taken as a file.
    end = session.spawn.run(
        archset::HostRun{*unzip,
                         {"-t", "-qq", "--", joinHostPath(folder, escapeUnzipWildcards(name))},
                         {"UNZIP", "UNZIPOPT"},
                         std::nullopt,
                         {}});
  }
  if (end.how == HostRunEnd::How::notStarted) {
    session.fail(kNotFound, std::string(kBadCommand).append(notMade));
  } else if (session.signalled() != 0 || end.how == HostRunEnd::How::bySignal) {
    // Signals are judged before the exit code, so an interrupted test is not reported as damage,
    // and fails even if unzip returned 0.
    session.fail(kArchiverFailed, std::string(kInterrupted).append(notMade));
  } else if (end.code != 0) {
    session.fail(kArchiverFailed, std::string(kArchiveDamaged).append(notMade));
  } else {
    return true;
  }
  return false;
}

}  // namespace doscmd
