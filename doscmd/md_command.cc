#include "doscmd/md_command.h"

#include "doscmd/dos_pattern.h"
#include "doscmd/host_lookup.h"

namespace doscmd {

void runMd(Session& session, const std::vector<Word>& args) {
  if (const Word* word = firstSwitch(args, '/')) return session.say(invalidSwitch(word->text));
  if (args.empty()) return session.say(kRequiredParameterMissing);
  if (args.size() > 1) return session.say(kTooManyParameters);

  ParsedPath parsed = parseDosPath(session.drives, args[0].text);
  if (parsed.problem == PathProblem::invalidDrive) return session.say(kInvalidDrive);
  const DosPath& path = parsed.path;
  if (parsed.problem != PathProblem::none || path.names.empty() || hasWildcards(path.lastName())) {
    return session.say(kUnableToCreateDirectory);
  }
  // A trailing separator still names the folder to be made ("MD X\").
  std::optional<std::string> parent = locateFolder(session.fs, path, path.names.size() - 1);
  if (!parent || findEntry(session.fs, *parent, path.lastName()) ||
      session.fs.makeFolder(joinHostPath(*parent, path.lastName())) != archset::HostResult::done) {
    session.say(kUnableToCreateDirectory);
  }
}

}  // namespace doscmd
