/*
 * Turns an archive argument into a host folder and file name by checks in a fixed order: drive,
 * form of the path, parent folder, then the entry itself. The first that fails sets the session's
 * message and ends the search. A name without an entry still succeeds, with exists false.
 */
#include "doscmd/archiver_args.h"

#include "doscmd/host_lookup.h"
#include "platform/dos_pattern.h"

namespace doscmd {

std::optional<ArchiveFile> locateArchive(Session& session, const Word& word,
                                         std::string_view unusable) {
  ParsedPath parsed = parseDosPath(session.drives, word.text);
  if (parsed.problem == PathProblem::invalidDrive) {
    session.fail(kBadCommandLine, kInvalidDrive);
    return std::nullopt;
  }
  const DosPath& path = parsed.path;
  // The caller's message also picks the exit status.
  const ExitStatus unusableStatus = unusable == kFileNotFound ? kNotFound : kCannotDo;
  if (parsed.problem != PathProblem::none || path.namesFolder ||
      archset::hasWildcards(path.lastName())) {
    session.fail(unusableStatus, unusable);
    return std::nullopt;
  }
  std::optional<std::string> folder = locateParent(session.fs, path);
  if (!folder) {
    session.fail(kNotFound, kPathNotFound);
    return std::nullopt;
  }
  std::string name = path.lastName();
  // Before the lookup, so that BBSMSG is searched for as BBSMSG.ZIP.
  if (name.find('.') == std::string::npos) name += ".ZIP";
  std::optional<archset::HostEntry> entry = findEntry(session.fs, *folder, name);
  if (entry && entry->kind != archset::HostKind::file) {
    session.fail(unusableStatus, unusable);
    return std::nullopt;
  }
  return ArchiveFile{*folder, entry ? entry->name : name, entry.has_value()};
}

}  // namespace doscmd
