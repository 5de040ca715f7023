/*
 * Carries out DEL by checking arguments, path, parent folder and matches in that order, each
 * failure ending the command before anything is removed.
 */
#include "doscmd/del_command.h"

#include "doscmd/argument_check.h"
#include "doscmd/host_lookup.h"

namespace doscmd {

void runDel(Session& session, const std::vector<Word>& args) {
  if (!checkArguments(session, args, '/', 1)) return;

  ParsedPath parsed = parseDosPath(session.drives, args[0].text);
  if (parsed.problem == PathProblem::invalidDrive) {
    return session.fail(kBadCommandLine, kInvalidDrive);
  }
  if (parsed.problem != PathProblem::none || parsed.path.namesFolder) {
    return session.fail(kNotFound, kFileNotFound);
  }
  std::optional<std::string> folder = locateParent(session.fs, parsed.path);
  if (!folder) return session.fail(kNotFound, kPathNotFound);

  auto files = sourceFiles(session.fs, *folder, parsed.path.lastName());
  if (!files) return session.fail(kCannotDo, kAccessDenied);
  // Nothing to delete is no failure: the files are gone either way.
  if (files->empty()) return session.say(kFileNotFound);
  // One failure does not stop the loop: the remaining files are still tried, and each failure is
  // reported.
  for (const archset::HostEntry& file : *files) {
    if (session.fs.removeFile(joinHostPath(*folder, file.name)) != archset::HostResult::done) {
      session.fail(kCannotDo, kAccessDenied);
    }
  }
}

}  // namespace doscmd
