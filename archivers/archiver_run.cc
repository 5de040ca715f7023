/*
 * Handles what comes before and around an archiver's real work: leading options are taken off the
 * arguments, an archive argument is looked up in its folder's listing, and host errors become
 * messages. Failures go through fail, which prints a line and settles the exit status.
 */
#include "archivers/archiver_run.h"

#include <algorithm>

#include "zip/entry_name.h"
#include "platform/dos_case.h"
#include "platform/dos_pattern.h"

namespace archivers {

void ArchiverRun::say(std::string_view line) {
  std::string text(line);
  text += kLineEnd;
  console.write(text);
}

// The first failure decides the status: kNotFound followed by kDiskFull leaves 2, though both
// lines are shown.
void ArchiverRun::fail(int code, std::string_view line) {
  if (status == kDone) status = code;
  say(line);
}

std::optional<ArchiverRun::Archive> ArchiverRun::locateArchive(const Argument& argument,
                                                               std::string_view unusable) {
  // The message text also picks the status: kFileNotFound gives 2, any other text 3.
  const int unusableStatus = unusable == kFileNotFound ? kNotFound : kCannotDo;
  auto [folder, name] = splitPath(argument.text);
  if (name.empty() || archset::hasWildcards(name)) {
    fail(unusableStatus, unusable);
    return std::nullopt;
  }
  if (!folder.empty() && !files.isFolder(folder)) {
    fail(kNotFound, kPathNotFound);
    return std::nullopt;
  }
  if (name.find('.') == std::string::npos) name += ".ZIP";
  std::optional<std::vector<FolderEntry>> entries = files.list(folder);
  if (!entries) {
    fail(kCannotDo, kAccessDenied);
    return std::nullopt;
  }
  Archive archive{folder, name, joinPath(folder, name), false};
  // A match takes over the spelling found in the folder. With no match the archive is still
  // returned, exists false and nothing printed, so the caller must check.
  for (const FolderEntry& entry : *entries) {
    if (!archset::equalsIgnoringCase(entry.name, name)) continue;
    if (entry.kind != EntryKind::file) {
      fail(unusableStatus, unusable);
      return std::nullopt;
    }
    archive.name = entry.name;
    archive.path = joinPath(folder, entry.name);
    archive.exists = true;
  }
  return archive;
}

std::optional<std::vector<Argument>> ArchiverRun::takeOptions(
    const std::vector<Argument>& arguments, const std::vector<std::string_view>& known,
    std::vector<std::string>* given) {
  std::size_t i = 0;
  // Stops at the first argument that is no option, so a later one starting with a dash stays in
  // the result.
  for (; i < arguments.size() && isOption(arguments[i]); ++i) {
    bool isKnown = std::any_of(known.begin(), known.end(), [&](std::string_view option) {
      return archset::equalsIgnoringCase(option, arguments[i].text);
    });
    if (!isKnown) {
      fail(kBadCommandLine, "Invalid switch - " + printableName(arguments[i].text));
      return std::nullopt;
    }
    if (given) given->push_back(archset::upperAscii(arguments[i].text));
  }
  return std::vector<Argument>(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
}

// Any error not named here, notFound included, reads as access denied.
std::string_view openFailure(HostError error) {
  if (error == HostError::tooManyFiles) return kTooManyOpenFiles;
  return error == HostError::sharingViolation ? kSharingViolation : kAccessDenied;
}

std::string_view writeFailure(HostError error) {
  if (error == HostError::tooManyFiles) return kTooManyOpenFiles;
  return error == HostError::diskFull ? kInsufficientDiskSpace : kFileCreationError;
}

int writeFailureStatus(HostError error) {
  return error == HostError::diskFull ? kDiskFull : kCannotDo;
}

}  // namespace archivers
