#include "doscmd/pkunzip_command.h"

#include <algorithm>

#include "doscmd/archiver_args.h"
#include "doscmd/host_lookup.h"

namespace doscmd {
namespace {

using archset::HostEntry;
using archset::HostKind;
using archset::HostResult;

enum class Answer { yes, no, all, none };

// unzip's own question about a file that exists, less its rename answer.
Answer askReplace(Session& session, std::string_view name) {
  for (;;) {
    session.console.write("replace " + printableName(name) + "? [y]es, [n]o, [A]ll, [N]one: ");
    std::optional<std::string> line = session.console.readLine();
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

// Puts the files unzip made into the target.
void moveIntoTarget(Session& session, const std::string& work, const std::string& target) {
  std::vector<HostEntry> made = session.fs.list(work);
  std::sort(made.begin(), made.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });
  std::optional<Answer> always;  // after [A]ll or [N]one
  for (const HostEntry& entry : made) {
    const std::string shown = printableName(entry.name);
    if (entry.kind != HostKind::file) {
      session.say("  Skipping: " + shown);
      continue;
    }
    std::optional<HostEntry> existing = findEntry(session.fs, target, entry.name);
    if (existing && existing->kind != HostKind::file) {
      session.say(std::string(kFileCreationError) + " - " + shown);
      continue;
    }
    if (existing) {
      Answer answer = always ? *always : askReplace(session, existing->name);
      if (answer == Answer::all || answer == Answer::none) always = answer;
      if (answer == Answer::no || answer == Answer::none) continue;
    }
    HostResult moved = session.fs.moveFile(
        joinHostPath(work, entry.name),
        joinHostPath(target, existing ? existing->name : entry.name), existing.has_value());
    if (moved == HostResult::done) {
      session.say("  Extracting: " + shown);
    } else {
      session.say(std::string(kFileCreationError) + " - " + shown);
    }
  }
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
  if (!unzip) return session.say(kBadCommand);
  std::optional<std::vector<Word>> words = takeOptions(session, args, {});
  if (!words) return;
  if (words->empty()) return session.say(kRequiredParameterMissing);
  if (words->size() > 2) return session.say(kTooManyParameters);

  std::optional<ArchiveFile> archive = locateArchive(session, words->front(), kFileNotFound);
  if (!archive) return;
  if (!archive->exists) return session.say(kFileNotFound);

  ParsedPath parsed = parseDosPath(session.drives, words->size() > 1 ? (*words)[1].text : "");
  if (parsed.problem == PathProblem::invalidDrive) return session.say(kInvalidDrive);
  std::optional<std::string> target;
  if (parsed.problem == PathProblem::none) target = locateFolder(session.fs, parsed.path);
  if (!target) return session.say(kPathNotFound);

  std::optional<std::string> work = session.fs.makePrivateFolder(*target);
  if (!work) return session.say(kFileCreationError);
  // The folder part of the archive's path is taken literally by unzip;
  // only its last name is matched as a pattern.
  std::string archiveArg = joinHostPath(archive->folder, escapeUnzipWildcards(archive->name));
  bool ran = session.spawn.run(*unzip, {"-q", "-j", "-o", "-d", *work, "--", archiveArg},
                               {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT"});
  if (ran) {
    moveIntoTarget(session, *work, *target);
  } else {
    session.say(kBadCommand);
  }
  session.fs.removeTree(*work);
}

}  // namespace doscmd
