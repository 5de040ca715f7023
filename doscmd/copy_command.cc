#include "doscmd/copy_command.h"

#include "doscmd/argument_check.h"
#include "doscmd/folder_index.h"
#include "doscmd/host_lookup.h"
#include "doscmd/work_folder.h"
#include "platform/dos_pattern.h"

namespace doscmd {
namespace {

using archset::HostEntry;
using archset::HostKind;
using archset::HostResult;

// Where the copies go: into a folder, or onto one file.
struct Target {
  std::string folder;
  std::optional<std::string> fileName;  // absent: into the folder
  bool fileExists = false;              // fileName names an existing regular file
};

// The files to copy: host paths to read, and the names they go under.
struct Sources {
  std::vector<std::string> paths;
  std::vector<std::string> names;
};

void sayFailure(Session& session, HostResult result, std::string_view name) {
  switch (result) {
    case HostResult::noSpace:
      return session.fail(kDiskFull, kInsufficientDiskSpace);
    case HostResult::busy:
      return session.fail(kCannotDo, std::string(kSharingViolation) + " - " + printableName(name));
    case HostResult::interrupted:
      return session.fail(kCannotDo, kInterrupted);
    case HostResult::noDescriptors:
      return session.fail(kCannotDo, kTooManyOpenFiles);
    default:
      return session.fail(kCannotDo, kFileCreationError);
  }
}

// One file into a folder (whose entries `index` holds), under its own host
// name or that of the file it replaces.
bool copyInto(Session& session, const std::string& source, const std::string& sourceName,
              const std::string& folder, FolderIndex& index) {
  const HostEntry* found = index.find(sourceName);
  std::optional<HostEntry> existing;
  if (found) existing = *found;
  if (existing && existing->kind != HostKind::file) {
    session.fail(kCannotDo, kFileCreationError);
    return false;
  }
  std::string to = joinHostPath(folder, existing ? existing->name : sourceName);
  if (existing && session.fs.sameFile(source, to)) {
    session.fail(kCannotDo, kCopiedOntoItself);
    return false;
  }
  HostResult result = session.fs.copyFiles({source}, to, existing.has_value());
  if (result != HostResult::done) {
    sayFailure(session, result, sourceName);
    return false;
  }
  if (!existing) index.add(HostEntry{sourceName, HostKind::file});
  return true;
}

// Every source onto one file.
bool copyOnto(Session& session, const Sources& sources, const Target& target) {
  std::string to = joinHostPath(target.folder, *target.fileName);
  if (target.fileExists) {
    for (const std::string& source : sources.paths) {
      if (session.fs.sameFile(source, to)) {
        session.fail(kCannotDo, kCopiedOntoItself);
        return false;
      }
    }
  }
  HostResult result = session.fs.copyFiles(sources.paths, to, target.fileExists);
  if (result != HostResult::done) sayFailure(session, result, *target.fileName);
  return result == HostResult::done;
}

// The destination; nullopt once its message is shown.
std::optional<Target> locateTarget(Session& session, const DosPath& path) {
  if (path.namesFolder) {
    std::optional<std::string> folder = locateFolder(session.fs, path);
    if (!folder) {
      session.fail(kNotFound, kPathNotFound);
      return std::nullopt;
    }
    return Target{*folder, std::nullopt};
  }
  std::optional<std::string> parent = locateParent(session.fs, path);
  if (!parent) {
    session.fail(kNotFound, kPathNotFound);
    return std::nullopt;
  }
  std::optional<HostEntry> entry = findEntry(session.fs, *parent, path.lastName());
  if (entry && entry->kind == HostKind::folder) {
    return Target{joinHostPath(*parent, entry->name), std::nullopt};
  }
  if (archset::hasWildcards(path.lastName()) || (entry && entry->kind != HostKind::file)) {
    session.fail(kCannotDo, kFileCreationError);
    return std::nullopt;
  }
  return Target{*parent, entry ? entry->name : path.lastName(), entry.has_value()};
}

// The regular files the source stands for. A single name that is a
// symbolic link stands for the file it leads to when that lies inside the
// same drive's folder (a configuration file kept elsewhere on the drive);
// one that leads out of it is refused. nullopt once a message is shown.
std::optional<Sources> locateSources(Session& session, const DosPath& path) {
  Sources sources;
  std::optional<std::string> folder = locateParent(session.fs, path);
  if (!folder) return sources;
  std::optional<std::vector<HostEntry>> files = sourceFiles(session.fs, *folder, path.lastName());
  if (!files) {
    session.fail(kCannotDo, kAccessDenied);
    return std::nullopt;
  }
  for (const HostEntry& file : *files) {
    sources.paths.push_back(joinHostPath(*folder, file.name));
    sources.names.push_back(file.name);
  }
  if (!sources.paths.empty() || archset::hasWildcards(path.lastName()) || !path.drive)
    return sources;
  std::optional<HostEntry> entry = findEntry(session.fs, *folder, path.lastName());
  if (!entry || entry->kind != HostKind::other) return sources;
  archset::LinkEnd end =
      session.fs.followLink(joinHostPath(*folder, entry->name), path.drive->root);
  if (end.kind == archset::LinkEnd::Kind::outside) {
    session.fail(kCannotDo, "Link leads outside the drive - " + printableName(entry->name));
    return std::nullopt;
  }
  if (end.kind == archset::LinkEnd::Kind::file) {
    sources.paths.push_back(end.path);
    sources.names.push_back(entry->name);
  }
  return sources;
}

}  // namespace

void runCopy(Session& session, const std::vector<Word>& args) {
  if (!checkArguments(session, args, '/', 2)) return;

  ParsedPath source = parseDosPath(session.drives, args[0].text);
  // No destination: the current folder of the current drive.
  ParsedPath destination = parseDosPath(session.drives, args.size() > 1 ? args[1].text : "");
  if (source.problem == PathProblem::invalidDrive ||
      destination.problem == PathProblem::invalidDrive) {
    return session.fail(kBadCommandLine, kInvalidDrive);
  }

  std::optional<Sources> sources = Sources{};
  if (source.problem == PathProblem::none) sources = locateSources(session, source.path);
  int copied = 0;
  if (!sources) {
    // refused, and said why
  } else if (sources->paths.empty()) {
    session.fail(kNotFound, kFileNotFound);
  } else if (destination.problem != PathProblem::none) {
    session.fail(kCannotDo, kFileCreationError);
  } else if (std::optional<Target> target = locateTarget(session, destination.path)) {
    // Partial copies that a killed run left beside the targets go first;
    // the folder is read once for all the files copied into it.
    std::optional<std::vector<HostEntry>> entries =
        listWithoutAbandonedWork(session.fs, target->folder);
    if (target->fileName) {
      copied = copyOnto(session, *sources, *target) ? 1 : 0;
    } else if (!entries) {
      session.fail(kCannotDo, kAccessDenied);
    } else {
      FolderIndex index(std::move(*entries));
      for (std::size_t i = 0; i < sources->paths.size() && session.signalled() == 0; ++i) {
        if (copyInto(session, sources->paths[i], sources->names[i], target->folder, index)) {
          ++copied;
        }
      }
    }
  }
  session.say(filesCopied(copied));
}

}  // namespace doscmd
