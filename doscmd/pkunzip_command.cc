#include "doscmd/pkunzip_command.h"

#include <algorithm>
#include <utility>

#include "doscmd/archiver_args.h"
#include "doscmd/folder_index.h"
#include "doscmd/host_lookup.h"
#include "doscmd/work_folder.h"

namespace doscmd {
namespace {

using archset::FileMove;
using archset::HostEntry;
using archset::HostKind;
using archset::HostResult;
using archset::HostRunEnd;

enum class Answer { yes, no, all, none, interrupted };

// unzip's own question about a file that exists, less its rename answer.
Answer askReplace(Session& session, std::string_view name) {
  for (;;) {
    session.console.write("replace " + printableName(name) + "? [y]es, [n]o, [A]ll, [N]one: ");
    std::optional<std::string> line = session.console.readLine();
    if (session.signalled() != 0) return Answer::interrupted;
    if (!line) {
      session.console.write(kLineEnd);
      return Answer::none;
    }
    std::size_t first = line->find_first_not_of(" \t\r");
    char c = first == std::string::npos ? 0 : (*line)[first];
    switch (c) {
      case 'y':
      case 'Y':
        return Answer::yes;
      case 'n':
        return Answer::no;
      case 'A':
      case 'a':
        return Answer::all;
      case 'N':
        return Answer::none;
      default:
        session.say("error:  invalid response [" + printableName(*line) + "]");
    }
  }
}

// Whether unzip's output, read in pieces of any size, ever says that it
// skipped an entry; only the end of a piece is kept for the next.
class SkipWatch {
 public:
  void feed(std::string_view bytes) {
    if (skipped_) return;
    tail_.append(bytes);
    skipped_ = tail_.find(kSkipping) != std::string::npos;
    if (tail_.size() >= kSkipping.size()) tail_.erase(0, tail_.size() - (kSkipping.size() - 1));
  }
  bool skipped() const { return skipped_; }

 private:
  static constexpr std::string_view kSkipping = "skipping: ";
  std::string tail_;
  bool skipped_ = false;
};

// Why unzip's run lost data, or nullopt when every entry was extracted. Its
// exit status 1 is a warning only (an absolute path stripped, a link left
// as a file) unless it skipped an entry (a password or method it lacks).
std::optional<std::pair<ExitStatus, std::string_view>> unzipFailure(const HostRunEnd& end,
                                                                    bool skipped) {
  using How = HostRunEnd::How;
  if (end.how == How::bySignal) return std::pair{kArchiverFailed, kInterrupted};
  if (end.code == 0) return std::nullopt;
  if (end.code == 1) {
    if (!skipped) return std::nullopt;
    return std::pair{kArchiverFailed,
                     std::string_view("Archive has entries that cannot be extracted")};
  }
  switch (end.code) {
    case 2:
    case 3:
    case 9:  // no central directory to find: not a ZIP archive, or cut short
    case 51:
      return std::pair{kArchiverFailed, kArchiveDamaged};
    case 50:
      return std::pair{kDiskFull, kInsufficientDiskSpace};
    case 80:
      return std::pair{kArchiverFailed, kInterrupted};
    case 81:
    case 82:
      return std::pair{kArchiverFailed,
                       std::string_view("Archive has entries that cannot be extracted")};
    default:
      if (end.code >= 4 && end.code <= 8) return std::pair{kArchiverFailed, kInsufficientMemory};
      return std::pair{kArchiverFailed, std::string_view("Archiver failed")};
  }
}

// Decides for every file unzip made (a move's `from`, in the work folder)
// where it goes in the target, asking about files that exist; nothing is
// moved yet. nullopt when a break came during a question.
std::optional<std::vector<FileMove>> plan(Session& session, std::vector<HostEntry>& made,
                                          FolderIndex& index) {
  sortByName(made);
  std::vector<FileMove> placements;
  placements.reserve(made.size());
  std::optional<Answer> always;  // after [A]ll or [N]one
  for (const HostEntry& entry : made) {
    const std::string shown = printableName(entry.name);
    if (entry.kind != HostKind::file) {
      session.say("  Skipping: " + shown);
      continue;
    }
    const HostEntry* existing = index.find(entry.name);
    if (existing && existing->kind != HostKind::file) {
      session.fail(kCannotDo, std::string(kFileCreationError) + " - " + shown);
      continue;
    }
    if (existing) {
      Answer answer = always ? *always : askReplace(session, existing->name);
      if (answer == Answer::interrupted) return std::nullopt;
      if (answer == Answer::all || answer == Answer::none) always = answer;
      if (answer == Answer::no || answer == Answer::none) continue;
      placements.push_back({entry.name, existing->name, true});
    } else {
      placements.push_back({entry.name, entry.name, false});
      index.add(HostEntry{entry.name, HostKind::file});
    }
  }
  return placements;
}

}  // namespace

std::string escapeUnzipWildcards(std::string_view name) {
  std::string escaped;
  for (char c : name) {
    switch (c) {
      case '*':
      case '?':
      case '[':
        escaped += '[';
        escaped += c;
        escaped += ']';
        break;
      case '\\':
        escaped += "\\\\";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void runPkunzip(Session& session, const std::vector<Word>& args) {
  std::optional<std::string> unzip = session.spawn.findProgram("unzip");
  if (!unzip) return session.fail(kNotFound, kBadCommand);
  std::optional<std::vector<Word>> words = takeOptions(session, args, {});
  if (!words) return;
  if (words->empty()) return session.fail(kBadCommandLine, kRequiredParameterMissing);
  if (words->size() > 2) return session.fail(kBadCommandLine, kTooManyParameters);

  std::optional<ArchiveFile> archive = locateArchive(session, words->front(), kFileNotFound);
  if (!archive) return;
  if (!archive->exists) return session.fail(kNotFound, kFileNotFound);

  ParsedPath parsed = parseDosPath(session.drives, words->size() > 1 ? (*words)[1].text : "");
  if (parsed.problem == PathProblem::invalidDrive)
    return session.fail(kBadCommandLine, kInvalidDrive);
  std::optional<std::string> target;
  if (parsed.problem == PathProblem::none) target = locateFolder(session.fs, parsed.path);
  if (!target) return session.fail(kNotFound, kPathNotFound);

  const std::string notExtracted = " - " + printableName(archive->name) + " not extracted";
  // The target is read once: what is there, and what an earlier run left.
  std::optional<std::vector<HostEntry>> existing = listWithoutAbandonedWork(session.fs, *target);
  if (!existing) return session.fail(kCannotDo, std::string(kAccessDenied) + notExtracted);
  // Into an empty folder (a restore onto a new disk), unzip works in a
  // folder beside it that then takes its place whole; otherwise inside it,
  // and each file is moved in. Either way the work stays on the target's
  // file system and inside its drive.
  const std::string parent = target->substr(0, target->rfind('/'));
  bool whole = existing->empty() && *target != parsed.path.drive->root && !parent.empty() &&
               session.fs.sameFileSystem(parent, *target);
  if (whole) listWithoutAbandonedWork(session.fs, parent);
  FolderIndex index(std::move(*existing));
  std::optional<WorkFolder> workFolder;
  workFolder.emplace(session.fs, whole ? parent : *target);
  if (whole && !workFolder->path()) {  // a folder the user may not write to holds the target
    whole = false;
    workFolder.emplace(session.fs, *target);
  }
  const WorkFolder& work = *workFolder;
  if (work.noSpace()) {
    return session.fail(kDiskFull, std::string(kInsufficientDiskSpace) + notExtracted);
  }
  if (!work.path()) return session.fail(kCannotDo, std::string(kFileCreationError) + notExtracted);

  // The folder part of the archive's path is taken literally by unzip;
  // only its last name is matched as a pattern. unzip has nothing to read
  // and no terminal: it can ask nothing (a full disk is then its "no").
  std::string archiveArg = joinHostPath(archive->folder, escapeUnzipWildcards(archive->name));
  SkipWatch output;
  archset::HostRun run{*unzip,
                       {"-q", "-j", "-o", "-d", *work.path(), "--", archiveArg},
                       {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"},
                       std::nullopt,
                       [&](std::string_view bytes) { output.feed(bytes); }};
  HostRunEnd end = session.spawn.run(run);
  if (end.how == HostRunEnd::How::notStarted) return failStart(session, end.code, notExtracted);
  if (session.signalled() != 0)
    return session.fail(kArchiverFailed, std::string(kInterrupted) + notExtracted);
  if (auto failure = unzipFailure(end, output.skipped())) {
    return session.fail(failure->first, std::string(failure->second) + notExtracted);
  }

  std::optional<std::vector<HostEntry>> listed = session.fs.list(*work.path());
  if (!listed) return session.fail(kCannotDo, std::string(kFileCreationError) + notExtracted);
  std::vector<HostEntry>& made = *listed;
  const int statusBefore = session.status;
  std::optional<std::vector<FileMove>> placements = plan(session, made, index);
  if (!placements) return session.fail(kArchiverFailed, std::string(kInterrupted) + notExtracted);
  // An entry in the way of one file stops the whole archive, before
  // anything has moved.
  if (session.status != statusBefore) {
    return session.fail(kCannotDo, std::string(kFileCreationError) + notExtracted);
  }
  // The work takes the target's place whole only when it is exactly what
  // goes there: no file declined, none put over another in another case.
  const auto files = std::count_if(made.begin(), made.end(), [](const HostEntry& entry) {
    return entry.kind == HostKind::file;
  });
  whole = whole && std::cmp_equal(files, placements->size()) &&
          std::none_of(placements->begin(), placements->end(),
                       [](const FileMove& placement) { return placement.replace; });
  // Replacing a file: what replaces it is on the disk first, so that a
  // crash cannot leave a file cut short in the place of a good one.
  std::vector<std::string> replacing;
  for (const FileMove& placement : *placements) {
    if (placement.replace) replacing.push_back(placement.from);
  }
  if (!replacing.empty() && !session.fs.flushToDisk(*work.path(), replacing)) {
    return session.fail(kCannotDo, std::string(kFileCreationError) + notExtracted);
  }
  // Renames only from here on: quick, and finished even when a signal comes.
  if (whole) {
    for (const HostEntry& entry : made) {
      if (entry.kind != HostKind::file)
        session.fs.removeTree(joinHostPath(*work.path(), entry.name));
    }
    if (session.fs.replaceEmptyFolder(*work.path(), *target)) {
      for (const FileMove& placement : *placements)
        session.sayLater("  Extracting: " + printableName(placement.from));
      return;
    }
  }
  std::vector<HostResult> moved = session.fs.moveFiles(*work.path(), *target, *placements);
  for (std::size_t i = 0; i < placements->size(); ++i) {
    const std::string shown = printableName((*placements)[i].from);
    if (moved[i] == HostResult::done) {
      session.sayLater("  Extracting: " + shown);
    } else {
      session.fail(kCannotDo, std::string(kFileCreationError) + " - " + shown);
    }
  }
}

}  // namespace doscmd
