#include "archivers/pkzip_run.h"

#include <memory>
#include <set>

#include "archivers/archiver_run.h"
#include "zip/entry_name.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"
#include "platform/dos_case.h"
#include "platform/dos_pattern.h"

namespace archivers {

using zip::ZipDirectory;
using zip::ZipEntry;
using zip::ZipWriter;
using zip::dataStart;
using zip::readDirectory;
namespace {

struct Source {
  std::string path, name;
  DosStamp stamp;
};

std::vector<Source> collectSources(ArchiverRun& run, const std::vector<Argument>& patterns,
                                   const ArchiverRun::Archive& archive) {
  std::vector<Source> sources;
  std::set<std::string> taken;
  for (const Argument& pattern : patterns) {
    auto [folder, last] = splitPath(pattern.text);
    if (!folder.empty() && !run.files.isFolder(folder)) {
      run.fail(kNotFound, kPathNotFound);
      continue;
    }
    std::optional<std::vector<FolderEntry>> entries = run.files.list(folder);
    if (!entries) {
      run.fail(kCannotDo, kAccessDenied);
      continue;
    }
    for (const FolderEntry& entry : *entries) {
      if (entry.kind != EntryKind::file || !archset::matchesDosPattern(last, entry.name)) continue;
      std::string path = joinPath(folder, entry.name);
      if (archset::equalsIgnoringCase(path, archive.path) ||
          (archive.exists && run.files.sameFile(path, archive.path))) {
        continue;
      }
      // The archive keeps no folders: one name, one file.
      if (!taken.insert(archset::upperAscii(entry.name)).second) continue;
      sources.push_back(Source{std::move(path), entry.name, entry.stamp});
    }
  }
  return sources;
}

}  // namespace

int runPkzip(ArchiverFiles& files, ArchiverConsole& console, const std::vector<Argument>& args) {
  ArchiverRun run(files, console);
  std::optional<std::vector<Argument>> words = run.takeOptions(args, {"-EX"});
  if (!words) return run.status;
  if (words->empty()) {
    run.fail(kBadCommandLine, kRequiredParameterMissing);
    return run.status;
  }
  std::optional<ArchiverRun::Archive> archive =
      run.locateArchive(words->front(), kFileCreationError);
  if (!archive) return run.status;
  const std::string notMade = " - " + printableName(archive->name) + " not made";

  std::vector<Argument> patterns(words->begin() + 1, words->end());
  if (patterns.empty()) patterns.push_back(Argument{"*.*", false});
  std::vector<Source> sources = collectSources(run, patterns, *archive);
  if (run.status != kDone) return run.status;  // a pattern named nothing: the archive stays
  if (sources.empty()) {
    run.say(std::string(kNoFilesToAdd) + notMade);
    return run.status;
  }

  // The entries of the archive there is, but for those replaced.
  std::unique_ptr<InputFile> old;
  ZipDirectory kept;
  if (archive->exists) {
    HostError error = HostError::none;
    old = files.openInput(archive->path, error);
    if (!old) {
      run.fail(kCannotDo, std::string(openFailure(error)) + notMade);
      return run.status;
    }
    kept = readDirectory(*old);
    if (kept.problem != ZipDirectory::Problem::none) {
      run.fail(kArchiverFailed, std::string(kArchiveDamaged) + notMade);
      return run.status;
    }
    std::set<std::string> replaced;
    for (const Source& source : sources)
      replaced.insert(archset::upperAscii(source.name));
    std::erase_if(kept.entries, [&](const ZipEntry& entry) {
      return replaced.count(archset::upperAscii(entry.name)) > 0;
    });
  }

  HostError error = HostError::none;
  std::string temporary;
  std::unique_ptr<OutputFile> out = files.createTemporary(archive->folder, temporary, error);
  if (!out) {
    run.fail(writeFailureStatus(error), std::string(writeFailure(error)) + notMade);
    return run.status;
  }
  // Whatever fails from here on, the temporary file goes and the archive
  // stays as it was.
  auto abandon = [&](int code, std::string_view reason) {
    out.reset();
    files.remove(temporary);
    run.fail(code, std::string(reason) + notMade);
    return run.status;
  };
  ZipWriter writer(*out, [&] { return files.interrupted(); });
  auto writeFailed = [&] {
    return abandon(writeFailureStatus(writer.error()), writeFailure(writer.error()));
  };
  for (const ZipEntry& entry : kept.entries) {
    std::optional<std::uint64_t> start = dataStart(*old, entry, kept.centralStart);
    if (!start) return abandon(kArchiverFailed, kArchiveDamaged);
    switch (writer.copyEntry(entry, *old, *start)) {
      case ZipWriter::Result::done:
        break;
      case ZipWriter::Result::readFailed:
        return abandon(kArchiverFailed, kArchiveDamaged);
      case ZipWriter::Result::writeFailed:
        return writeFailed();
      case ZipWriter::Result::interrupted:
        return abandon(kArchiverFailed, kInterrupted);
    }
  }
  bool allRead = true;
  for (const Source& source : sources) {
    if (files.interrupted()) return abandon(kArchiverFailed, kInterrupted);
    run.say("  Adding: " + printableName(source.name));
    std::unique_ptr<InputFile> in = files.openInput(source.path, error);
    ZipWriter::Result result =
        in ? writer.addFile(source.name, source.stamp, *in) : ZipWriter::Result::readFailed;
    switch (result) {
      case ZipWriter::Result::done:
        break;
      case ZipWriter::Result::readFailed:
        run.say("Cannot read " + printableName(source.name));
        allRead = false;
        break;
      case ZipWriter::Result::writeFailed:
        return writeFailed();
      case ZipWriter::Result::interrupted:
        return abandon(kArchiverFailed, kInterrupted);
    }
  }
  if (!allRead) return abandon(kArchiverFailed, kFilesNotRead);
  if (writer.finish() != HostError::none) return writeFailed();
  if (files.interrupted()) return abandon(kArchiverFailed, kInterrupted);
  // The old archive goes only once the new one is on the disk.
  error = out->finish(std::nullopt, true);
  out.reset();
  if (error != HostError::none) {
    files.remove(temporary);
    run.fail(writeFailureStatus(error), std::string(writeFailure(error)) + notMade);
    return run.status;
  }
  old.reset();
  if (files.move(temporary, archive->path, true) != HostError::none) {
    files.remove(temporary);
    run.fail(kCannotDo, std::string(kFileCreationError) + notMade);
  }
  return run.status;
}

}  // namespace archivers
