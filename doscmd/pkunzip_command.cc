#include "doscmd/pkunzip_command.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include "archivers/pkunzip_run.h"
#include "doscmd/archiver_args.h"
#include "doscmd/argument_check.h"
#include "doscmd/dos_archiver_host.h"
#include "doscmd/folder_index.h"
#include "doscmd/host_lookup.h"
#include "doscmd/local_time.h"
#include "doscmd/work_folder.h"
#include "platform/dos_case.h"
#include "platform/replace_question.h"
#include "platform/shown_name.h"
#include "zip/zip_reader.h"

namespace doscmd {
namespace {

using archset::FileMove;
using archset::HostEntry;
using archset::HostKind;
using archset::HostResult;

using zip::ExtractResult;
using zip::ZipDirectory;
using zip::ZipEntry;

using Answer = archset::ReplaceAnswer;

// The question about a file that exists: [y]es, [n]o, [A]ll, [N]one.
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
  void run() {
    try {
      if (!readTarget() || !readArchive() || !makeWork() || !extract() || !plan() ||
          !giveOwners() || !flush()) {
        return;
      }
    } catch (const std::bad_alloc&) {
      // Nothing has moved yet: the work goes with everything in it.
      return refuse(kArchiverFailed, kInsufficientMemory);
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
  // none may need a password or a method this host lacks. Nothing is
  // extracted otherwise.
  bool readArchive() {
    archset::HostResult failure = archset::HostResult::failed;
    in_ = session_.fs.openFile(joinHostPath(archive_.folder, archive_.name), &failure);
    if (!in_) {
      if (failure == archset::HostResult::noDescriptors)
        refuse(kCannotDo, kTooManyOpenFiles);
      else if (failure == archset::HostResult::busy)
        refuse(kCannotDo, kSharingViolation);
      else
        refuse(kArchiverFailed, kArchiveDamaged);
      return false;
    }
    ZipDirectory directory = zip::readDirectory(*in_);
    if (directory.problem != ZipDirectory::Problem::none) {
      refuse(kArchiverFailed, kArchiveDamaged);
      return false;
    }
    for (ZipEntry& entry : directory.entries) {
      const std::string fullName = entry.utf8Name();
      if (entry.flags & (zip::kEncrypted | zip::kStrongEncryption)) {
        refuse(kArchiverFailed, printableName(fullName) + " is encrypted");
        return false;
      }
      // A DOS host's names may separate their folders with "\", which no
      // DOS name holds; elsewhere it is part of the name.
      const std::string_view separators = (entry.madeBy >> 8) == 0 ? "/\\" : "/";
      if (!fullName.empty() && separators.find(fullName.back()) != std::string::npos) continue;
      const std::size_t cut = fullName.find_last_of(separators);
      std::string name = cut == std::string::npos ? fullName : fullName.substr(cut + 1);
      if (!canBeMade(name)) return refuseFor(name.empty() ? fullName : name);
      const bool regular = isRegularFile(entry);
      if (regular && !zip::isSupported(entry)) {
        session_.say("  Cannot be extracted: " + printableName(fullName));
        refuse(kArchiverFailed, "Archive has entries that cannot be extracted");
        return false;
      }
      made_.push_back({name, regular});
      if (!byName_.try_emplace(std::move(name), std::move(entry)).second) {
        return refuseFor(made_.back().name);
      }
    }
    std::sort(made_.begin(), made_.end(),
              [](const Made& a, const Made& b) { return a.name < b.name; });
    return true;
  }

  // A file, as a Unix host's mode says (when it says anything): links,
  // folders without a trailing "/", devices and pipes are restored as
  // nothing.
  static bool isRegularFile(const ZipEntry& entry) {
    if (entry.isLink()) return false;
    const std::uint32_t type = (entry.externalAttributes >> 16) & 0170000;
    return !entry.madeOnUnix() || type == 0 || type == 0100000;
  }

  // A name this host can give a file as it is, and that no later run
  // takes for work of its own.
  static bool canBeMade(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find('\0') == std::string::npos && !archset::isWorkName(name);
  }

  // Into a folder without files (a restore onto a new disk), the files are
  // extracted in a folder beside it that then takes its place whole, with the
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

  // Every file of the archive unpacked into the work folder under its own
  // name, with its mode, read-only attribute and time, and checked (its
  // size and CRC): one that fails stops the restore before anything moves.
  bool extract() {
    for (const Made& file : made_) {
      if (!file.regular) continue;
      const ZipEntry& entry = byName_.at(file.name);
      const std::string path = joinHostPath(workPath(), file.name);
      archset::HostResult failure = archset::HostResult::failed;
      std::unique_ptr<zip::OutputFile> out = session_.fs.createFile(path, &failure);
      if (!out) return refuseForHost(file.name, failure);
      zip::HostError error = zip::HostError::none;
      ExtractResult result = zip::extractEntry(
          *in_, entry, entry.dataOffset,
          [&](std::string_view piece) {
            error = out->write(piece);
            return error == zip::HostError::none;
          },
          [&] { return session_.signalled() != 0; });
      if (result == ExtractResult::done) {
        error = out->finish(std::nullopt, false);
        if (error != zip::HostError::none) result = ExtractResult::writeFailed;
      }
      out.reset();
      switch (result) {
        case ExtractResult::done:
          break;
        case ExtractResult::damaged:
        case ExtractResult::unreadable:
          refuse(kArchiverFailed, kArchiveDamaged);
          return false;
        case ExtractResult::interrupted:
          refuse(kArchiverFailed, kInterrupted);
          return false;
        case ExtractResult::writeFailed:
          return refuseForWrite(file.name, error);
      }
      const std::int64_t modified =
          entry.utcTime ? *entry.utcTime
                        : archset::secondsOfLocal(zip::DosStamp{entry.time, entry.date});
      if (session_.fs.setModeAndTime(path, entry.unixMode(), entry.isReadOnly(), modified) !=
          archset::HostResult::done) {
        return refuseFor(file.name);
      }
    }
    in_.reset();
    if (session_.signalled() != 0) {
      refuse(kArchiverFailed, kInterrupted);
      return false;
    }
    return true;
  }

  // A file that could not be made or written: a full disk and too few
  // descriptors say so, anything else names the file.
  bool refuseForHost(const std::string& name, archset::HostResult failure) {
    if (failure == archset::HostResult::noSpace)
      return refuseForWrite(name, zip::HostError::diskFull);
    if (failure == archset::HostResult::noDescriptors) {
      return refuseForWrite(name, zip::HostError::tooManyFiles);
    }
    return refuseFor(name);
  }
  bool refuseForWrite(const std::string& name, zip::HostError error) {
    if (error == zip::HostError::diskFull) {
      refuse(kDiskFull, kInsufficientDiskSpace);
      return false;
    }
    if (error == zip::HostError::tooManyFiles) {
      refuse(kCannotDo, kTooManyOpenFiles);
      return false;
    }
    return refuseFor(name);
  }

  // Decides for every file extracted where it goes in the target, asking
  // about files that were there before (every question before anything is
  // moved). A name matches an existing file of another letter case only
  // when the archive holds no other name of that spelling: names that
  // differ in case only are each restored as themselves.
  bool plan() {
    std::unordered_map<std::string, int> spellings;
    for (const Made& entry : made_) {
      if (entry.regular) ++spellings[archset::upperAscii(entry.name)];
    }
    std::optional<Answer> always;  // after [A]ll or [N]one
    bool inTheWay = false;
    for (const Made& entry : made_) {
      if (!entry.regular) {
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
      if (!entry.owner) continue;
      if (session_.fs.giveOwner(workPath(), placement.from, entry.owner->uid, entry.owner->gid) !=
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

  bool swapWhole() { return session_.fs.replaceFolder(workPath(), target_); }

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
  std::unique_ptr<zip::InputFile> in_;                // the archive, until it is extracted
  std::unordered_map<std::string, ZipEntry> byName_;  // the archive's entries by host name
  struct Made {
    std::string name;  // its host name
    bool regular;      // a file; anything else is left out
  };
  std::vector<Made> made_;  // every entry but folders, in name order
  std::optional<WorkFolder> work_;
  bool besideTarget_ = false;  // the work folder is the target's neighbour
  std::vector<FileMove> placements_;
};

}  // namespace

void runPkunzip(Session& session, const std::vector<Word>& args) {
  // A test of an archive is the archivers' own.
  if (!args.empty() && isSwitch(args.front(), '-') &&
      archset::equalsIgnoringCase(args.front().text, "-T")) {
    return runArchiver(session, archivers::runPkunzip, args);
  }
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
  Restore(session, std::move(*archive), std::move(*target), isRoot).run();
}

}  // namespace doscmd
