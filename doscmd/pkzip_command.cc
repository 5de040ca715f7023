#include "doscmd/pkzip_command.h"

#include <set>

#include "doscmd/archiver_args.h"
#include "doscmd/host_lookup.h"

namespace doscmd {

void runPkzip(Session& session, const std::vector<Word>& args) {
  std::optional<std::string> zip = session.spawn.findProgram("zip");
  if (!zip) return session.say(kBadCommand);
  std::optional<std::vector<Word>> words = takeOptions(session, args, {"-EX"});
  if (!words) return;
  if (words->empty()) return session.say(kRequiredParameterMissing);

  std::optional<ArchiveFile> archive = locateArchive(session, words->front(), kFileCreationError);
  if (!archive) return;
  const std::string archivePath = joinHostPath(archive->folder, archive->name);

  std::vector<Word> patterns(words->begin() + 1, words->end());
  if (patterns.empty()) patterns.push_back(Word{"*.*", false});
  std::vector<std::string> files;
  std::set<std::string> names;
  for (const Word& pattern : patterns) {
    ParsedPath parsed = parseDosPath(session.drives, pattern.text);
    if (parsed.problem == PathProblem::invalidDrive) {
      session.say(kInvalidDrive);
      continue;
    }
    if (parsed.problem != PathProblem::none) continue;
    std::optional<std::string> folder = locateParent(session.fs, parsed.path);
    if (!folder) continue;
    for (const archset::HostEntry& file :
         sourceFiles(session.fs, *folder, parsed.path.lastName())) {
      std::string path = joinHostPath(*folder, file.name);
      if (path == archivePath || (archive->exists && session.fs.sameFile(path, archivePath))) {
        continue;
      }
      if (names.insert(file.name).second) files.push_back(std::move(path));
    }
  }
  if (files.empty()) return session.say(kFileNotFound);

  std::vector<std::string> zipArgs = {"-q", "-9", "-j", "-nw", archivePath, "--"};
  zipArgs.insert(zipArgs.end(), files.begin(), files.end());
  if (!session.spawn.run(*zip, zipArgs, {"ZIP", "ZIPOPT"})) session.say(kBadCommand);
}

}  // namespace doscmd
