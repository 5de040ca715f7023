#include "doscmd/md_command.h"

#include "doscmd/argument_check.h"
#include "doscmd/host_lookup.h"
#include "platform/dos_pattern.h"

namespace doscmd {

void runMd(Session& session, const std::vector<Word>& args) {
  if (!checkArguments(session, args, '/', 1)) return;

  ParsedPath parsed = parseDosPath(session.drives, args[0].text);
  if (parsed.problem == PathProblem::invalidDrive) {
    return session.fail(kBadCommandLine, kInvalidDrive);
  }
  const DosPath& path = parsed.path;
  if (parsed.problem != PathProblem::none || path.names.empty() ||
      archset::hasWildcards(path.lastName())) {
    return session.fail(kCannotDo, kUnableToCreateDirectory);
  }
  // A trailing separator still names the folder to be made ("MD X\").
  std::optional<std::string> parent = locateFolder(session.fs, path, path.names.size() - 1);
  if (!parent) return session.fail(kNotFound, kUnableToCreateDirectory);
  // A folder that is there already is no failure: it is what was asked for.
  std::optional<archset::HostEntry> existing = findEntry(session.fs, *parent, path.lastName());
  if (existing && existing->kind == archset::HostKind::folder) {
    return session.say(kUnableToCreateDirectory);
  }
  if (existing ||
      session.fs.makeFolder(joinHostPath(*parent, path.lastName())) != archset::HostResult::done) {
    session.fail(kCannotDo, kUnableToCreateDirectory);
  }
}

}  // namespace doscmd
