#include "doscmd/pkunzip_command.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "archivers/pkunzip_run.h"
#include "doscmd/archiver_args.h"
#include "doscmd/argument_check.h"
#include "doscmd/dos_archiver_host.h"
#include "doscmd/folder_index.h"
#include "doscmd/host_lookup.h"
#include "doscmd/work_folder.h"
#include "doscmd/zip_directory.h"
#include "platform/dos_case.h"
#include "platform/replace_question.h"
#include "platform/shown_name.h"

namespace doscmd {
namespace {

using archset::FileMove;
using archset::HostEntry;
using archset::HostKind;
using archset::HostResult;
using archset::HostRunEnd;

using Answer = archset::ReplaceAnswer;

// unzip's own question about a file that exists, less its rename answer.
Answer askReplace(Session& session, std::string_view name) {
  for (;;) {
    session.console.write(archset::replaceQuestion(printableName(name)));
    std::optional<std::string> line = session.console.readLine();
    if (session.signalled() != 0) return Answer::interrupted;
    if (!line) {
      session.console.write(kLineEnd);
      return Answer::none;
    }
    if (std::optional<Answer> answer = archset::replaceAnswer(*line)) return *answer;
    session.say(archset::invalidReplaceAnswer(printableName(*line)));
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

// One PKUNZIP: the archive, the folder it goes into, and the work on the
// way there.
class Restore {
 public:
  Restore(Session& session, ArchiveFile archive, std::string target, bool isRoot)
      : session_(session),
        archive_(std::move(archive)),
        target_(std::move(target)),
        isRoot_(isRoot),
        notExtracted_(" - " + printableName(archive_.name) + " not extracted") {}

  // The steps of a restore; each says why when it stops it.
  void run(const std::string& unzip) {
    if (!readTarget() || !readArchive() || !makeWork() || !extract(unzip) || !checkNames() ||
        !plan() || !giveOwners() || !flush()) {
      return;
    }
    putInPlace();
  }

 private:
  void refuse(ExitStatus status, std::string_view reason) {
    session_.fail(status, std::string(reason) + notExtracted_);
  }
  // One entry named, then the archive refused.
  bool refuseFor(std::string_view name) {
    session_.fail(kCannotDo, std::string(kFileCreationError) + " - " + printableName(name));
    refuse(kCannotDo, kFileCreationError);
    return false;
  }

  // The target is read once: what is there, and what an earlier run left.
  // A target of folders only can take the work whole, from beside it,
  // where a run killed half way through that may have left some of those
  // folders: they go back first, and the target is read again.
  bool readTarget() {
    std::optional<std::vector<HostEntry>> existing = listWithoutAbandonedWork(session_.fs, target_);
    holdsOnlyFolders_ =
        existing && std::all_of(existing->begin(), existing->end(), [](const HostEntry& entry) {
          return entry.kind == HostKind::folder;
        });
    if (mayWorkBeside()) {
      listWithoutAbandonedWork(session_.fs, parent());
      existing = listWithoutAbandonedWork(session_.fs, target_);
    }
    if (!existing) {
      refuse(kCannotDo, kAccessDenied);
      return false;
    }
    index_.emplace(std::move(*existing));
    return true;
  }

  // The archive's own list of entries: each regular file must be one that
  // this host can make under its name exactly (without its folders), and
  // none may need a password. Nothing is extracted otherwise.
  bool readArchive() {
    const std::string path = joinHostPath(archive_.folder, archive_.name);
    std::optional<std::uint64_t> size = session_.fs.fileSize(path);
    std::optional<std::vector<ZipEntry>> entries;
    if (size) {
      entries = readZipDirectory(*size, [&](std::uint64_t offset, std::size_t count) {
        return session_.fs.readBytes(path, offset, count);
      });
    }
    if (!entries) {
      refuse(kArchiverFailed, kArchiveDamaged);
      return false;
    }
    for (ZipEntry& entry : *entries) {
      if (entry.encrypted) {
        refuse(kArchiverFailed, printableName(entry.name) + " is encrypted");
        return false;
      }
      if (entry.isFolder()) continue;
      std::string name = entry.lastName();
      if (!canBeMade(name) || !byName_.try_emplace(name, std::move(entry)).second) {
        return refuseFor(name.empty() ? entry.name : name);
      }
    }
    return true;
  }

  // A name this host can give a file as it is, and that no later run
  // takes for work of its own.
  static bool canBeMade(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find('\0') == std::string::npos && !archset::isWorkName(name);
  }

  // Into a folder without files (a restore onto a new disk), unzip works
  // in a folder beside it that then takes its place whole, with the
  // folders it held; otherwise inside it, and each file is moved in.
  // Either way the work stays on the target's file system and inside its
  // drive.
  bool makeWork() {
    if (mayWorkBeside() && session_.fs.sameFileSystem(parent(), target_)) {
      work_.emplace(session_.fs, parent());
      besideTarget_ = work_->path().has_value();  // none where the user may not write
    }
    if (!besideTarget_) work_.emplace(session_.fs, target_);
    if (work_->noSpace()) {
      refuse(kDiskFull, kInsufficientDiskSpace);
      return false;
    }
    if (!work_->path()) {
      refuse(kCannotDo, kFileCreationError);
      return false;
    }
    return true;
  }

  // unzip, with names kept as they are (control bytes included), without
  // the entries' folders. The folder part of the archive's path is taken
  // literally by unzip; only its last name is matched as a pattern. unzip
  // has nothing to read and no terminal: it can ask nothing (a full disk
  // is then its "no").
  bool extract(const std::string& unzip) {
    std::string archiveArg = joinHostPath(archive_.folder, escapeUnzipWildcards(archive_.name));
    SkipWatch output;
    archset::HostRun run{unzip,
                         {"-q", "-^", "-j", "-o", "-d", workPath(), "--", archiveArg},
                         {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"},
                         std::nullopt,
                         [&](std::string_view bytes) { output.feed(bytes); }};
    HostRunEnd end = session_.spawn.run(run);
    if (end.how == HostRunEnd::How::notStarted) {
      failStart(session_, end.code, notExtracted_);
      return false;
    }
    if (session_.signalled() != 0) {
      refuse(kArchiverFailed, kInterrupted);
      return false;
    }
    if (auto failure = unzipFailure(end, output.skipped())) {
      refuse(failure->first, failure->second);
      return false;
    }
    return true;
  }

  // What unzip made is the archive's list, name for name: else a name was
  // changed on the way, and the archive is refused with the entry it lost.
  bool checkNames() {
    std::optional<std::vector<HostEntry>> listed = session_.fs.list(workPath());
    if (!listed) {
      refuse(kCannotDo, kFileCreationError);
      return false;
    }
    made_ = std::move(*listed);
    sortByName(made_);
    for (const HostEntry& entry : made_) {
      if (!byName_.count(entry.name)) return refuseFor(entry.name);
    }
    // A folder's names are unique, and each is one of the archive's: as
    // many as the archive has means all of them.
    if (made_.size() == byName_.size()) return true;
    std::unordered_set<std::string_view> found;
    for (const HostEntry& entry : made_)
      found.insert(entry.name);
    for (const auto& [name, entry] : byName_) {
      if (!found.count(name)) return refuseFor(name);
    }
    return true;
  }

  // Decides for every file unzip made where it goes in the target, asking
  // about files that were there before (every question before anything is
  // moved). A name matches an existing file of another letter case only
  // when the archive holds no other name of that spelling: names that
  // differ in case only are each restored as themselves.
  bool plan() {
    std::unordered_map<std::string, int> spellings;
    for (const HostEntry& entry : made_) {
      if (entry.kind == HostKind::file) ++spellings[archset::upperAscii(entry.name)];
    }
    std::optional<Answer> always;  // after [A]ll or [N]one
    bool inTheWay = false;
    for (const HostEntry& entry : made_) {
      if (entry.kind != HostKind::file) {
        session_.say("  Skipping: " + printableName(entry.name));
        continue;
      }
      const HostEntry* existing = index_->find(entry.name);
      if (existing && existing->name != entry.name &&
          spellings[archset::upperAscii(entry.name)] > 1) {
        existing = nullptr;
      }
      if (!existing) {
        placements_.push_back({entry.name, entry.name, false});
        continue;
      }
      if (existing->kind != HostKind::file) {
        session_.fail(kCannotDo,
                      std::string(kFileCreationError) + " - " + printableName(entry.name));
        inTheWay = true;
        continue;
      }
      Answer answer = always ? *always : askReplace(session_, existing->name);
      if (answer == Answer::interrupted) {
        refuse(kArchiverFailed, kInterrupted);
        return false;
      }
      if (answer == Answer::all || answer == Answer::none) always = answer;
      if (answer == Answer::no || answer == Answer::none) continue;
      placements_.push_back({entry.name, existing->name, true});
    }
    // An entry in the way of one file stops the whole archive, before
    // anything has moved.
    if (inTheWay) refuse(kCannotDo, kFileCreationError);
    return !inTheWay;
  }

  // Run as root, each file gets the owner and group the archive holds.
  bool giveOwners() {
    for (const FileMove& placement : placements_) {
      const ZipEntry& entry = byName_.at(placement.from);
      if (!entry.uid) continue;
      if (session_.fs.giveOwner(workPath(), placement.from, *entry.uid, *entry.gid) !=
          HostResult::done) {
        return refuseFor(placement.from);
      }
    }
    return true;
  }

  // What replaces a file is on the disk first, so that a crash cannot
  // leave a file cut short in the place of a good one.
  bool flush() {
    std::vector<std::string> replacing;
    for (const FileMove& placement : placements_) {
      if (placement.replace) replacing.push_back(placement.from);
    }
    if (!replacing.empty() && !session_.fs.flushToDisk(workPath(), replacing)) {
      refuse(kCannotDo, kFileCreationError);
      return false;
    }
    return true;
  }

  // Renames only from here on: quick, and finished even when a signal
  // comes. The work takes the target's place whole when it is exactly
  // what goes there; otherwise each file is moved in, and when one cannot
  // be, those moved already go back, and the files they replaced with
  // them.
  void putInPlace() {
    // The work is beside the target only when the target held no files,
    // so that nothing was asked about and nothing declined.
    if (besideTarget_ && swapWhole()) return sayExtracted();
    std::vector<HostResult> moved = session_.fs.moveFiles(workPath(), target_, placements_);
    if (moved.size() == placements_.size() &&
        std::all_of(moved.begin(), moved.end(),
                    [](HostResult result) { return result == HostResult::done; })) {
      return sayExtracted();
    }
    const std::size_t failed = moved.empty() ? 0 : moved.size() - 1;
    std::vector<FileMove> back;
    for (std::size_t i = failed; i-- > 0;) {
      const FileMove& placement = placements_[i];
      back.push_back({placement.to, placement.from, placement.replace});
    }
    refuseFor(placements_[failed].from);
    // Each that cannot go back is named; the others still go.
    for (std::size_t next = 0; next < back.size();) {
      std::vector<FileMove> rest(back.begin() + static_cast<std::ptrdiff_t>(next), back.end());
      std::vector<HostResult> undone = session_.fs.moveFiles(target_, workPath(), rest);
      next += std::max<std::size_t>(undone.size(), 1);
      if (undone.empty() || undone.back() != HostResult::done) {
        session_.fail(kCannotDo, "Cannot put back " + printableName(back[next - 1].from));
      }
    }
  }

  bool swapWhole() {
    for (const HostEntry& entry : made_) {
      if (entry.kind != HostKind::file)
        session_.fs.removeTree(joinHostPath(workPath(), entry.name));
    }
    return session_.fs.replaceFolder(workPath(), target_);
  }

  void sayExtracted() {
    for (const FileMove& placement : placements_)
      session_.sayLater("  Extracting: " + printableName(placement.from));
  }

  const std::string& workPath() const { return *work_->path(); }
  std::string parent() const { return target_.substr(0, target_.rfind('/')); }
  // Beside the target is still inside its drive.
  bool mayWorkBeside() const { return holdsOnlyFolders_ && !isRoot_ && !parent().empty(); }

  Session& session_;
  const ArchiveFile archive_;
  const std::string target_;
  const bool isRoot_;  // the target is its drive's root
  const std::string notExtracted_;
  bool holdsOnlyFolders_ = false;                     // the target held no files (and nothing else)
  std::optional<FolderIndex> index_;                  // the target as it was
  std::unordered_map<std::string, ZipEntry> byName_;  // the archive's files by host name
  std::optional<WorkFolder> work_;
  bool besideTarget_ = false;    // the work folder is the target's neighbour
  std::vector<HostEntry> made_;  // what unzip made, in name order
  std::vector<FileMove> placements_;
};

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
  // A test of an archive is the archivers' own.
  if (!args.empty() && isSwitch(args.front(), '-') &&
      archset::equalsIgnoringCase(args.front().text, "-T")) {
    return runArchiver(session, archivers::runPkunzip, args);
  }
  std::optional<std::string> unzip = session.spawn.findProgram("unzip");
  if (!unzip) return session.fail(kNotFound, kBadCommand);
  if (!checkArguments(session, args, '-', 2)) return;

  std::optional<ArchiveFile> archive = locateArchive(session, args.front(), kFileNotFound);
  if (!archive) return;
  if (!archive->exists) return session.fail(kNotFound, kFileNotFound);
  ParsedPath parsed = parseDosPath(session.drives, args.size() > 1 ? args[1].text : "");
  if (parsed.problem == PathProblem::invalidDrive)
    return session.fail(kBadCommandLine, kInvalidDrive);
  std::optional<std::string> target;
  if (parsed.problem == PathProblem::none) target = locateFolder(session.fs, parsed.path);
  if (!target) return session.fail(kNotFound, kPathNotFound);

  const bool isRoot = *target == parsed.path.drive->root;
  Restore(session, std::move(*archive), std::move(*target), isRoot).run(*unzip);
}

}  // namespace doscmd
