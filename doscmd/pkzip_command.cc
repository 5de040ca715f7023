#include "doscmd/pkzip_command.h"

#include <csignal>

#include <set>
#include <unordered_map>

#include "doscmd/archive_check.h"
#include "doscmd/archiver_args.h"
#include "doscmd/host_lookup.h"
#include "doscmd/work_folder.h"
#include "doscmd/zip_output.h"

namespace doscmd {
namespace {

using archset::HostRunEnd;

// "  Not saved: NAME (WHY)", for a file left out of the archive.
std::string notSaved(std::string_view name, std::string_view why) {
  return "  Not saved: " + printableName(name) + " (" + std::string(why) + ")";
}

// The files to add: host paths, and their names in the archive.
struct Sources {
  std::vector<std::string> paths;
  std::vector<std::string> names;
  std::vector<std::string> leftOut;  // the lines that name what is left out
};

Sources collectSources(Session& session, const std::vector<Word>& patterns,
                       const ArchiveFile& archive, const std::string& archivePath) {
  Sources sources;
  std::set<std::string> taken;
  for (const Word& pattern : patterns) {
    ParsedPath parsed = parseDosPath(session.drives, pattern.text);
    if (parsed.problem == PathProblem::invalidDrive) {
      session.fail(kBadCommandLine, kInvalidDrive);
      continue;
    }
    std::optional<std::string> folder;
    if (parsed.problem == PathProblem::none) folder = locateParent(session.fs, parsed.path);
    if (!folder) {
      session.fail(kNotFound, kPathNotFound);
      continue;
    }
    std::vector<archset::HostEntry> leftOut;
    std::optional<std::vector<archset::HostEntry>> files =
        sourceFiles(session.fs, *folder, parsed.path.lastName(), &leftOut);
    if (!files) {
      session.fail(kCannotDo, kAccessDenied);
      continue;
    }
    // Subfolders are not gone into and links not followed: each is named.
    for (const archset::HostEntry& entry : leftOut) {
      sources.leftOut.push_back(notSaved(entry.name, entry.kind == archset::HostKind::folder
                                                         ? "a folder"
                                                     : entry.link ? "a link"
                                                                  : "not a file"));
    }
    for (const archset::HostEntry& file : *files) {
      std::string path = joinHostPath(*folder, file.name);
      if (path == archivePath || (archive.exists && session.fs.sameFile(path, archivePath))) {
        continue;
      }
      // One pattern lists each name once; only more can name one twice.
      if (patterns.size() == 1 || taken.insert(file.name).second) {
        sources.paths.push_back(std::move(path));
        sources.names.push_back(file.name);
      }
    }
  }
  return sources;
}

}  // namespace

void runPkzip(Session& session, const std::vector<Word>& args) {
  std::optional<std::string> zip = session.spawn.findProgram("zip");
  if (!zip) return session.fail(kNotFound, kBadCommand);
  std::optional<std::vector<Word>> words = takeOptions(session, args, {"-EX"});
  if (!words) return;
  if (words->empty()) return session.fail(kBadCommandLine, kRequiredParameterMissing);

  std::optional<ArchiveFile> archive = locateArchive(session, words->front(), kFileCreationError);
  if (!archive) return;
  const std::string archivePath = joinHostPath(archive->folder, archive->name);
  const std::string notMade = " - " + printableName(archive->name) + " not made";

  std::vector<Word> patterns(words->begin() + 1, words->end());
  if (patterns.empty()) patterns.push_back(Word{"*.*", false});
  Sources sources = collectSources(session, patterns, *archive, archivePath);
  if (session.status != kDone) return;  // a pattern named nothing: the archive stays as it is
  for (const std::string& line : sources.leftOut)
    session.sayLater(line);
  if (sources.paths.empty()) return session.say("No files to add" + notMade);

  // zip writes the new archive, and its own temporary file, in a work
  // folder beside the archive; the archive's name is given to it only when
  // zip has ended well. An archive that exists is updated from a copy.
  listWithoutAbandonedWork(session.fs, archive->folder);
  WorkFolder work(session.fs, archive->folder);
  if (work.noSpace()) return session.fail(kDiskFull, std::string(kInsufficientDiskSpace) + notMade);
  if (!work.path()) return session.fail(kCannotDo, std::string(kFileCreationError) + notMade);
  const std::string workArchive = joinHostPath(*work.path(), archive->name);
  if (archive->exists) {
    archset::HostResult copied = session.fs.copyFiles({archivePath}, workArchive, false);
    if (copied == archset::HostResult::noSpace) {
      return session.fail(kDiskFull, std::string(kInsufficientDiskSpace) + notMade);
    }
    if (copied == archset::HostResult::noDescriptors) {
      return session.fail(kCannotDo, std::string(kTooManyOpenFiles) + notMade);
    }
    if (copied != archset::HostResult::done) {
      return session.fail(kCannotDo, std::string(kFileCreationError) + notMade);
    }
  }

  // The names reach zip one a line on its standard input, so that any
  // number of them fits; the few that hold a line break go after "--".
  std::string list;
  std::size_t listed = 0;
  for (const std::string& path : sources.paths)
    listed += path.size() + 1;
  list.reserve(listed);
  std::vector<std::string> zipArgs = {"-9", "-j", "-nw", "-b", *work.path(), workArchive, "-@"};
  std::vector<std::string> odd;
  for (const std::string& path : sources.paths) {
    if (path.find('\n') == std::string::npos && path.find('\r') == std::string::npos) {
      list += path;
      list += '\n';
    } else {
      odd.push_back(path);
    }
  }
  if (!odd.empty()) {
    zipArgs.push_back("--");
    zipArgs.insert(zipArgs.end(), odd.begin(), odd.end());
  }
  ZipOutput output(std::move(sources.names), [&](std::string_view name) {
    session.sayLater("  Adding: " + printableName(name));
  });
  // Each piece of zip's output is shown as it comes.
  HostRunEnd end = session.spawn.run(archset::HostRun{
      *zip, zipArgs, {"ZIP", "ZIPOPT"}, std::move(list), [&](std::string_view bytes) {
        output.feed(bytes);
        session.flush();
      }});
  session.flush();

  if (end.how == HostRunEnd::How::notStarted) return failStart(session, end.code, notMade);
  // A file-size limit ends zip as a full disk does.
  const bool tooLarge = end.how == HostRunEnd::How::bySignal && end.code == SIGXFSZ;
  if (session.signalled() != 0 || (end.how == HostRunEnd::How::bySignal && !tooLarge)) {
    return session.fail(kArchiverFailed, std::string(kInterrupted) + notMade);
  }
  if ((output.diskFull() && ZipOutput::zipFailedWriting(end.code)) || tooLarge) {
    return session.fail(kDiskFull, std::string(kInsufficientDiskSpace) + notMade);
  }
  if (end.code == kZipNoMemory)
    return session.fail(kArchiverFailed, std::string(kInsufficientMemory) + notMade);
  // A file zip could not read is left out, and the archive of the others
  // is made all the same: one that has gone meanwhile (a board removes its
  // node and temporary files at any time) is no failure.
  const std::vector<std::string>& names = output.names();
  std::unordered_map<std::string_view, std::size_t> index;
  if (!output.unreadable().empty()) {
    for (std::size_t i = 0; i < names.size(); ++i)
      index.emplace(names[i], i);
  }
  std::vector<bool> notRead(names.size());
  std::size_t leftOut = 0;
  for (const std::string& name : output.unreadable()) {
    auto named = index.find(name);
    if (named == index.end() || notRead[named->second]) continue;
    notRead[named->second] = true;
    ++leftOut;
    const std::string& path = sources.paths[named->second];
    const std::size_t slash = path.rfind('/');
    if (session.fs.entry(path.substr(0, slash == 0 ? 1 : slash), name)) {
      session.fail(kCannotDo, notSaved(name, "cannot be read"));
    } else {
      session.say(notSaved(name, "no longer there"));
    }
  }
  const bool nothingSaved = end.code == kZipNothingToDo || leftOut == names.size();
  if (nothingSaved && (end.code == kZipNothingToDo || !archive->exists)) {
    return session.say("No files to add" + notMade);
  }
  if (end.code != 0 && !(end.code == kZipUnreadable && leftOut > 0)) {
    return session.fail(kArchiverFailed, "Archiver failed" + notMade);
  }
  if (!checkNewArchive(session, *work.path(), archive->name, notMade)) return;
  // The old archive goes only once the new one is on the disk.
  if (archive->exists && !session.fs.flushToDisk(*work.path(), {archive->name})) {
    return session.fail(kCannotDo, std::string(kFileCreationError) + notMade);
  }
  archset::HostResult placed = session.fs.moveFile(workArchive, archivePath, true);
  if (placed != archset::HostResult::done) {
    session.fail(kCannotDo, std::string(kFileCreationError) + notMade);
  }
}

}  // namespace doscmd
