#include "archivers/pkzip_run.h"

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <span>

#include "archivers/archiver_run.h"
#include "platform/dos_case.h"
#include "platform/dos_pattern.h"
#include "zip/entries_check.h"
#include "zip/entry_name.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace archivers {

using zip::dataStart;
using zip::extractEntry;
using zip::ExtractResult;
using zip::readDirectory;
using zip::ZipDirectory;
using zip::ZipEntry;
using zip::ZipWriter;
namespace {

struct Source {
  std::string path, name;
  FileDetails details;
};

// "  Not saved: NAME (WHY)", for a file left out of the archive.
std::string notSaved(std::string_view name, std::string_view why) {
  return "  Not saved: " + printableName(name) + " (" + std::string(why) + ")";
}

// The files the patterns stand for, each pattern's in the order of their
// names, and the lines that name what a wildcard matched that is no file.
struct Sources {
  std::vector<Source> files;
  std::vector<std::string> leftOut;
};

Sources collectSources(ArchiverRun& run, const std::vector<Argument>& patterns,
                       const ArchiverRun::Archive& archive) {
  Sources sources;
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
    const std::string& lastName = last;
    std::erase_if(*entries, [&](const FolderEntry& entry) {
      return !archset::matchesDosPattern(lastName, entry.name);
    });
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    const bool wildcards = archset::hasWildcards(last);
    for (const FolderEntry& entry : *entries) {
      // Subfolders are not gone into and links not followed: a pattern
      // that matches them names each.
      if (entry.kind != EntryKind::file) {
        if (!wildcards) continue;
        sources.leftOut.push_back(notSaved(entry.name, entry.kind == EntryKind::folder ? "a folder"
                                                       : entry.kind == EntryKind::link
                                                           ? "a link"
                                                           : "not a file"));
        continue;
      }
      std::string path = joinPath(folder, entry.name);
      if (archset::equalsIgnoringCase(path, archive.path) ||
          (archive.exists && run.files.sameFile(path, archive.path))) {
        continue;
      }
      // The archive keeps no folders: one name, one file, the first.
      if (!taken.insert(entry.name).second) continue;
      sources.files.push_back(Source{std::move(path), entry.name, entry.details});
    }
  }
  return sources;
}

// A temporary file that goes unless it has taken its place.
class Temporary {
 public:
  explicit Temporary(ArchiverFiles& files) : files_(files) {}
  ~Temporary() {
    out.reset();
    if (!path.empty()) files_.remove(path);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  std::string path;
  std::unique_ptr<OutputFile> out;

 private:
  ArchiverFiles& files_;
};

enum class ReadBack { sound, damaged, interrupted };

// Reads a new archive back whole, every entry unpacked and checked
// against its size and CRC, and against what was written: on the workers,
// a file written in blocks block by block, with the file it was made of
// (sourceOf: its path, by the entry's place) for the blocks' dictionaries.
ReadBack readBack(ArchiverRun& run, const std::string& path, const ZipWriter& writer,
                  const std::vector<std::string>& sourceOf) {
  HostError error = HostError::none;
  std::unique_ptr<InputFile> in = run.files.openInput(path, error);
  if (!in) return ReadBack::damaged;
  ZipDirectory directory = readDirectory(*in);
  if (directory.problem != ZipDirectory::Problem::none ||
      directory.entries.size() != writer.entries().size()) {
    return ReadBack::damaged;
  }
  const zip::EntriesCheck checked = zip::checkEntries(
      *in, directory, run.files.workers(),
      [&](std::size_t entry) { return std::span<const zip::Block>(writer.blocks(entry)); },
      [&](std::size_t entry) -> std::unique_ptr<InputFile> {
        if (entry >= sourceOf.size()) return nullptr;
        HostError ignored = HostError::none;
        return run.files.openInput(sourceOf[entry], ignored);
      },
      [&] { return run.files.interrupted(); });
  if (checked.result == ExtractResult::interrupted) return ReadBack::interrupted;
  return checked.result == ExtractResult::done ? ReadBack::sound : ReadBack::damaged;
}

int makeArchive(ArchiverRun& run, const std::vector<Argument>& args, std::string& notMade) {
  ArchiverFiles& files = run.files;
  std::optional<std::vector<Argument>> words = run.takeOptions(args, {"-EX"});
  if (!words) return run.status;
  if (words->empty()) {
    run.fail(kBadCommandLine, kRequiredParameterMissing);
    return run.status;
  }
  std::optional<ArchiverRun::Archive> archive =
      run.locateArchive(words->front(), kFileCreationError);
  if (!archive) return run.status;
  notMade = " - " + printableName(archive->name) + " not made";
  auto fail = [&](int code, std::string_view reason) {
    run.fail(code, std::string(reason) + notMade);
    return run.status;
  };

  std::vector<Argument> patterns(words->begin() + 1, words->end());
  if (patterns.empty()) patterns.push_back(Argument{"*.*", false});
  Sources sources = collectSources(run, patterns, *archive);
  if (run.status != kDone) return run.status;  // a pattern named nothing: the archive stays
  for (const std::string& line : sources.leftOut)
    run.say(line);
  if (sources.files.empty()) return fail(kNothingToDo, kNoFilesToAdd);

  // The entries of the archive there is, which its new files replace.
  std::unique_ptr<InputFile> old;
  ZipDirectory kept;
  HostError error = HostError::none;
  if (archive->exists) {
    old = files.openInput(archive->path, error);
    if (!old) return fail(kCannotDo, openFailure(error));
    kept = readDirectory(*old);
    if (kept.problem != ZipDirectory::Problem::none) return fail(kArchiverFailed, kArchiveDamaged);
  }

  // Whatever fails from here on, the temporary file goes and the archive
  // stays as it was.
  Temporary temporary(files);
  temporary.out = files.createTemporary(archive->folder, temporary.path, error);
  if (!temporary.out) return fail(writeFailureStatus(error), writeFailure(error));
  ZipWriter writer(*temporary.out, [&] { return files.interrupted(); });
  writer.setWorkers(files.workers());
  auto writeFailed = [&] {
    return fail(writeFailureStatus(writer.error()), writeFailure(writer.error()));
  };
  // A file that cannot be read costs only itself; one that has gone since
  // its folder was read is no failure. The files are read here, in order,
  // and compressed on the workers a few at a time; what is said of each
  // comes in their order, as a run on one thread says it.
  std::set<std::string> added;
  std::vector<std::string> sourceOf;  // of each entry added, by its place
  std::vector<HostError> notOpened(sources.files.size(), HostError::none);
  std::vector<bool> said(sources.files.size(), false);  // its "Adding" line
  std::size_t nextSource = 0;
  bool tooManyFiles = false;
  auto next = [&]() -> std::optional<ZipWriter::FileToAdd> {
    if (nextSource == sources.files.size() || files.interrupted()) return std::nullopt;
    const std::size_t tag = nextSource++;
    const Source& source = sources.files[tag];
    std::unique_ptr<InputFile> in = files.openInput(source.path, error);
    if (!in) {
      if (error == HostError::tooManyFiles) {
        tooManyFiles = true;
        return std::nullopt;
      }
      notOpened[tag] = error == HostError::none ? HostError::other : error;
    }
    return ZipWriter::FileToAdd{source.name, source.details, std::move(in), tag};
  };
  auto told = [&](std::size_t tag, ZipWriter::Event event) {
    const Source& source = sources.files[tag];
    switch (event) {
      case ZipWriter::Event::writing:
        run.say("  Adding: " + printableName(source.name));
        break;
      case ZipWriter::Event::written:
        added.insert(source.name);
        sourceOf.push_back(source.path);
        break;
      case ZipWriter::Event::leftOut:
        if (notOpened[tag] == HostError::notFound) {
          run.say(notSaved(source.name, "no longer there"));
        } else if (notOpened[tag] == HostError::sharingViolation) {
          run.fail(kCannotDo, notSaved(source.name, "in use"));
        } else {
          // A file opened and then not read says so after its "Adding".
          if (notOpened[tag] == HostError::none && !said[tag])
            run.say("  Adding: " + printableName(source.name));
          run.fail(kCannotDo, notSaved(source.name, "cannot be read"));
        }
        break;
    }
    if (event == ZipWriter::Event::writing) said[tag] = true;
  };
  switch (writer.addFiles(next, told)) {
    case ZipWriter::Result::done:
    case ZipWriter::Result::readFailed:
      break;
    case ZipWriter::Result::writeFailed:
      return writeFailed();
    case ZipWriter::Result::interrupted:
      return fail(kArchiverFailed, kInterrupted);
  }
  if (tooManyFiles) return fail(kCannotDo, kTooManyOpenFiles);
  if (files.interrupted()) return fail(kArchiverFailed, kInterrupted);
  // The old entries of the names that were not added stay.
  std::erase_if(kept.entries, [&](const ZipEntry& entry) { return added.count(entry.name) > 0; });
  if (added.empty() && kept.entries.empty()) {
    run.fail(kNothingToDo, std::string(kNoFilesToAdd) + notMade);
    return run.status;
  }
  for (const ZipEntry& entry : kept.entries) {
    std::optional<std::uint64_t> start = dataStart(*old, entry, kept.centralStart);
    if (!start) return fail(kArchiverFailed, kArchiveDamaged);
    switch (writer.copyEntry(entry, *old, *start)) {
      case ZipWriter::Result::done:
        break;
      case ZipWriter::Result::readFailed:
        return fail(kArchiverFailed, kArchiveDamaged);
      case ZipWriter::Result::writeFailed:
        return writeFailed();
      case ZipWriter::Result::interrupted:
        return fail(kArchiverFailed, kInterrupted);
    }
  }
  if (writer.finish() != HostError::none) return writeFailed();
  if (files.interrupted()) return fail(kArchiverFailed, kInterrupted);
  // On the disk, and read back whole, before the old archive goes.
  error = temporary.out->finish(std::nullopt, true);
  temporary.out.reset();
  if (error != HostError::none) return fail(writeFailureStatus(error), writeFailure(error));
  switch (readBack(run, temporary.path, writer, sourceOf)) {
    case ReadBack::sound:
      break;
    case ReadBack::damaged:
      return fail(kArchiverFailed, kArchiveDamaged);
    case ReadBack::interrupted:
      return fail(kArchiverFailed, kInterrupted);
  }
  old.reset();
  if (files.move(temporary.path, archive->path, true) != HostError::none)
    return fail(kCannotDo, kFileCreationError);
  temporary.path.clear();
  return run.status;
}

}  // namespace

int runPkzip(ArchiverFiles& files, ArchiverConsole& console, const std::vector<Argument>& args) {
  ArchiverRun run(files, console);
  std::string notMade;
  try {
    return makeArchive(run, args, notMade);
  } catch (const std::bad_alloc&) {
    // Whatever was being made is gone with the memory it held.
    run.fail(kArchiverFailed, std::string(kInsufficientMemory) + notMade);
    return run.status;
  }
}

}  // namespace archivers
