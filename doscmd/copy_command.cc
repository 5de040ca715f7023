#include "doscmd/copy_command.h"

#include "doscmd/dos_pattern.h"
#include "doscmd/host_lookup.h"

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

void sayFailure(Session& session, HostResult result) {
  session.say(result == HostResult::noSpace ? kInsufficientDiskSpace : kFileCreationError);
}

// One file into a folder, under its own host name.
bool copyInto(Session& session, const std::string& source, const std::string& sourceName,
              const std::string& folder) {
  std::optional<HostEntry> existing = findEntry(session.fs, folder, sourceName);
  if (existing && existing->kind != HostKind::file) {
    session.say(kFileCreationError);
    return false;
  }
  std::string to = joinHostPath(folder, existing ? existing->name : sourceName);
  if (existing && session.fs.sameFile(source, to)) {
    session.say(kCopiedOntoItself);
    return false;
  }
  HostResult result = session.fs.copyFiles({source}, to, existing.has_value());
  if (result != HostResult::done) sayFailure(session, result);
  return result == HostResult::done;
}

// Every source onto one file.
bool copyOnto(Session& session, const std::vector<std::string>& sources, const Target& target) {
  std::string to = joinHostPath(target.folder, *target.fileName);
  if (target.fileExists) {
    for (const std::string& source : sources) {
      if (session.fs.sameFile(source, to)) {
        session.say(kCopiedOntoItself);
        return false;
      }
    }
  }
  HostResult result = session.fs.copyFiles(sources, to, target.fileExists);
  if (result != HostResult::done) sayFailure(session, result);
  return result == HostResult::done;
}

// The destination; nullopt once its message is shown.
std::optional<Target> locateTarget(Session& session, const DosPath& path) {
  if (path.namesFolder) {
    std::optional<std::string> folder = locateFolder(session.fs, path);
    if (!folder) {
      session.say(kPathNotFound);
      return std::nullopt;
    }
    return Target{*folder, std::nullopt};
  }
  std::optional<std::string> parent = locateParent(session.fs, path);
  if (!parent) {
    session.say(kPathNotFound);
    return std::nullopt;
  }
  std::optional<HostEntry> entry = findEntry(session.fs, *parent, path.lastName());
  if (entry && entry->kind == HostKind::folder) {
    return Target{joinHostPath(*parent, entry->name), std::nullopt};
  }
  if (hasWildcards(path.lastName()) || (entry && entry->kind != HostKind::file)) {
    session.say(kFileCreationError);
    return std::nullopt;
  }
  return Target{*parent, entry ? entry->name : path.lastName(), entry.has_value()};
}

}  // namespace

void runCopy(Session& session, const std::vector<Word>& args) {
  if (const Word* word = firstSwitch(args, '/')) return session.say(invalidSwitch(word->text));
  if (args.empty()) return session.say(kRequiredParameterMissing);
  if (args.size() > 2) return session.say(kTooManyParameters);

  ParsedPath source = parseDosPath(session.drives, args[0].text);
  // No destination: the current folder of the current drive.
  ParsedPath destination = parseDosPath(session.drives, args.size() > 1 ? args[1].text : "");
  if (source.problem == PathProblem::invalidDrive ||
      destination.problem == PathProblem::invalidDrive) {
    return session.say(kInvalidDrive);
  }

  std::vector<std::string> sources;
  std::vector<std::string> sourceNames;
  if (source.problem == PathProblem::none) {
    if (std::optional<std::string> folder = locateParent(session.fs, source.path)) {
      for (const HostEntry& file : sourceFiles(session.fs, *folder, source.path.lastName())) {
        sources.push_back(joinHostPath(*folder, file.name));
        sourceNames.push_back(file.name);
      }
    }
  }
  int copied = 0;
  if (sources.empty()) {
    session.say(kFileNotFound);
  } else if (destination.problem != PathProblem::none) {
    session.say(kFileCreationError);
  } else if (std::optional<Target> target = locateTarget(session, destination.path)) {
    if (target->fileName) {
      copied = copyOnto(session, sources, *target) ? 1 : 0;
    } else {
      for (std::size_t i = 0; i < sources.size(); ++i) {
        if (copyInto(session, sources[i], sourceNames[i], target->folder)) ++copied;
      }
    }
  }
  session.say(filesCopied(copied));
}

}  // namespace doscmd
