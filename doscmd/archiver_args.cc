#include "doscmd/archiver_args.h"

#include <cerrno>

#include <algorithm>

#include "doscmd/host_lookup.h"
#include "platform/dos_case.h"
#include "platform/dos_pattern.h"

namespace doscmd {

using archset::equalsIgnoringCase;

std::optional<ArchiveFile> locateArchive(Session& session, const Word& word,
                                         std::string_view unusable) {
  ParsedPath parsed = parseDosPath(session.drives, word.text);
  if (parsed.problem == PathProblem::invalidDrive) {
    session.fail(kBadCommandLine, kInvalidDrive);
    return std::nullopt;
  }
  const DosPath& path = parsed.path;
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
  if (name.find('.') == std::string::npos) name += ".ZIP";
  std::optional<archset::HostEntry> entry = findEntry(session.fs, *folder, name);
  if (entry && entry->kind != archset::HostKind::file) {
    session.fail(unusableStatus, unusable);
    return std::nullopt;
  }
  return ArchiveFile{*folder, entry ? entry->name : name, entry.has_value()};
}

std::optional<std::vector<Word>> takeOptions(Session& session, const std::vector<Word>& args,
                                             const std::vector<std::string_view>& known) {
  std::size_t i = 0;
  for (; i < args.size() && isSwitch(args[i], '-'); ++i) {
    bool isKnown = std::any_of(known.begin(), known.end(), [&](std::string_view option) {
      return equalsIgnoringCase(option, args[i].text);
    });
    if (!isKnown) {
      session.fail(kBadCommandLine, invalidSwitch(args[i].text));
      return std::nullopt;
    }
  }
  return std::vector<Word>(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
}

}  // namespace doscmd
