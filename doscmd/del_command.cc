#include "doscmd/del_command.h"

#include "doscmd/host_lookup.h"

namespace doscmd {

void runDel(Session& session, const std::vector<Word>& args) {
  if (const Word* word = firstSwitch(args, '/')) return session.say(invalidSwitch(word->text));
  if (args.empty()) return session.say(kRequiredParameterMissing);
  if (args.size() > 1) return session.say(kTooManyParameters);

  ParsedPath parsed = parseDosPath(session.drives, args[0].text);
  if (parsed.problem == PathProblem::invalidDrive) return session.say(kInvalidDrive);
  if (parsed.problem != PathProblem::none || parsed.path.namesFolder) {
    return session.say(kFileNotFound);
  }
  std::optional<std::string> folder = locateParent(session.fs, parsed.path);
  if (!folder) return session.say(kPathNotFound);

  auto files = sourceFiles(session.fs, *folder, parsed.path.lastName());
  if (files.empty()) return session.say(kFileNotFound);
  for (const archset::HostEntry& file : files) {
    if (session.fs.removeFile(joinHostPath(*folder, file.name)) != archset::HostResult::done) {
      session.say(kAccessDenied);
    }
  }
}

}  // namespace doscmd
