/*
 * Extracts a zip archive into one folder, or with -T only tests it, and reports through the
 * console and the exit status kept in an ArchiverRun. Extraction goes in stages: list the target
 * folder, judge the entry names, unpack the kept entries into temporary files, ask the questions,
 * then rename. Up to the unpacking, an entry's index in the directory ties the stages together;
 * after it, Unpacked records carry the temporary files. A failure between the first temporary file
 * and the first rename has to leave through abandon, which removes those files.
 */
#include "archivers/pkunzip_run.h"

#include <algorithm>
#include <map>
#include <memory>

#include "archivers/archiver_run.h"
#include "zip/entry_name.h"
#include "zip/zip_reader.h"
#include "platform/dos_case.h"
#include "platform/replace_question.h"

namespace archivers {

using zip::EntryTarget;
using zip::ExtractResult;
using zip::ZipDirectory;
using zip::ZipEntry;
using zip::dataStart;
using zip::extractEntry;
using zip::isSupported;
using zip::readDirectory;
using zip::targetOf;
namespace {

using Answer = archset::ReplaceAnswer;

// Puts the question again until replaceAnswer knows the reply. Apart from such a reply, only a
// break or the end of the input leaves the loop.
Answer askReplace(ArchiverRun& run, std::string_view name) {
  for (;;) {
    run.console.write(archset::replaceQuestion(printableName(name)));
    std::optional<std::string> line = run.console.readLine();
    // Checked before the missing line is: if a break left no line, it would otherwise count as
    // None and the run would go on to place files.
    if (run.files.interrupted()) return Answer::interrupted;
    if (!line) {
      // No typed Enter has ended the question's line, so it is ended here before anything else is
      // said.
      run.console.write(kLineEnd);
      return Answer::none;
    }
    if (std::optional<Answer> answer = archset::replaceAnswer(*line)) return *answer;
    run.say(archset::invalidReplaceAnswer(printableName(*line)));
  }
}

// PKUNZIP -T: every entry checked, nothing written.
int testEntries(ArchiverRun& run, InputFile& in, const ZipDirectory& directory,
                const std::string& archiveName) {
  bool allGood = true;
  // Names the entry and lets the loop go on, so one run lists each entry that fails; the status is
  // set once, after the loop.
  auto bad = [&](std::string_view why, const std::string& name) {
    run.say("  " + std::string(why) + ": " + printableName(name));
    allGood = false;
  };
  for (const ZipEntry& entry : directory.entries) {
    const std::string name = entry.utf8Name();
    EntryTarget where = targetOf(name);
    if (where.kind == EntryTarget::Kind::refused) {
      bad(kUnsafeEntry, name);
      continue;
    }
    if (where.kind == EntryTarget::Kind::folder || entry.isLink()) continue;
    if (!isSupported(entry)) {
      bad("Cannot be extracted", name);
      continue;
    }
    std::optional<std::uint64_t> start = dataStart(in, entry, directory.centralStart);
    // Stands when dataStart gives no position, so such an entry is reported as damaged without
    // being unpacked.
    ExtractResult result = ExtractResult::damaged;
    if (start) {
      // The sink accepts each piece and drops it: the data is unpacked for its checks alone.
      result = extractEntry(
          in, entry, *start, [](std::string_view) { return true; },
          [&] { return run.files.interrupted(); });
    }
    if (result == ExtractResult::interrupted) {
      run.fail(kArchiverFailed, std::string(kInterrupted) + " - " + printableName(archiveName) +
                                    " not tested");
      return run.status;
    }
    if (result != ExtractResult::done) bad("Damaged", name);
  }
  if (!allGood) {
    run.fail(kArchiverFailed, std::string(kArchiveDamaged) + " - " + printableName(archiveName));
  } else {
    run.say("No errors - " + printableName(archiveName));
  }
  return run.status;
}

// A file unpacked and checked, waiting in its temporary file.
struct Unpacked {
  std::string name;       // its name in the target
  std::string temporary;  // where it is now
  bool replace = false;
  // Starts equal to name and becomes the existing file's spelling on a replacement, so ONE.TXT
  // over one.txt is placed as one.txt.
  std::string placeAs;  // the name it takes in the target
};

}  // namespace

int runPkunzip(ArchiverFiles& files, ArchiverConsole& console, const std::vector<Argument>& args) {
  ArchiverRun run(files, console);
  std::vector<std::string> options;
  // When this gives nothing back the bad switch has already been reported, and only the status is
  // left to return.
  std::optional<std::vector<Argument>> words = run.takeOptions(args, {"-T"}, &options);
  if (!words) return run.status;
  const bool testOnly = !options.empty();
  if (words->empty()) {
    run.fail(kBadCommandLine, kRequiredParameterMissing);
    return run.status;
  }
  // With -T the archive is the one word allowed; without it a target folder may follow.
  if (words->size() > (testOnly ? 1 : 2)) {
    run.fail(kBadCommandLine, kTooManyParameters);
    return run.status;
  }
  // No value means the failure is already reported. A usable name with no file behind it comes
  // back with exists false.
  std::optional<ArchiverRun::Archive> archive = run.locateArchive(words->front(), kFileNotFound);
  if (!archive) return run.status;
  if (!archive->exists) {
    run.fail(kNotFound, kFileNotFound);
    return run.status;
  }
  if (testOnly) {
    HostError error = HostError::none;
    std::unique_ptr<InputFile> in = files.openInput(archive->path, error);
    const std::string notTested = " - " + printableName(archive->name) + " not tested";
    if (!in) {
      run.fail(kCannotDo, std::string(openFailure(error)) + notTested);
      return run.status;
    }
    ZipDirectory directory = readDirectory(*in);
    if (directory.problem != ZipDirectory::Problem::none) {
      run.fail(kArchiverFailed, std::string(kArchiveDamaged) + " - " + printableName(archive->name));
      return run.status;
    }
    return testEntries(run, *in, directory, archive->name);
  }
  // Empty stands for the current folder, which is not put to isFolder.
  const std::string target = words->size() > 1 ? (*words)[1].text : "";
  if (!target.empty() && !files.isFolder(target)) {
    run.fail(kNotFound, kPathNotFound);
    return run.status;
  }
  const std::string notExtracted = " - " + printableName(archive->name) + " not extracted";
  // Reports and hands back the status, so callers can return its result directly. It removes
  // nothing, so it fits only while there are no temporary files.
  auto refuse = [&](int code, std::string_view reason) {
    run.fail(code, std::string(reason) + notExtracted);
    return run.status;
  };

  // The target is read once, before anything is made in it: the files
  // asked about are those that were there.
  std::optional<std::vector<FolderEntry>> listed = files.list(target);
  if (!listed) return refuse(kCannotDo, kAccessDenied);
  // Keyed by the upper-case name while the entry keeps its own spelling: one.txt is found under
  // ONE.TXT and still asked about as one.txt.
  std::map<std::string, FolderEntry> existing;
  for (FolderEntry& entry : *listed)
    existing.emplace(archset::upperAscii(entry.name), std::move(entry));

  HostError error = HostError::none;
  std::unique_ptr<InputFile> in = files.openInput(archive->path, error);
  if (!in) return refuse(kCannotDo, openFailure(error));
  ZipDirectory directory = readDirectory(*in);
  if (directory.problem != ZipDirectory::Problem::none)
    return refuse(kArchiverFailed, kArchiveDamaged);

  // Every name is checked before anything is unpacked; of two entries of
  // one name (in any case) the later is the one kept.
  std::map<std::string, std::size_t> keptFor;
  // Parallel to directory.entries. An empty string marks a folder or a link, which the unpacking
  // loop passes over.
  std::vector<std::string> targetNames(directory.entries.size());
  std::vector<std::string> skipped;
  for (std::size_t i = 0; i < directory.entries.size(); ++i) {
    const ZipEntry& entry = directory.entries[i];
    const std::string name = entry.utf8Name();
    EntryTarget where = targetOf(name);
    if (where.kind == EntryTarget::Kind::refused) {
      return refuse(kArchiverFailed,
                    std::string(kUnsafeEntry) + " \"" + printableName(name) + "\"");
    }
    if (where.kind == EntryTarget::Kind::folder) continue;
    // Comes after the name check, so a link with a refused name still stops the whole archive.
    if (entry.isLink()) {
      skipped.push_back(where.name);
      continue;
    }
    if (!isSupported(entry)) return refuse(kArchiverFailed, kCannotBeExtracted);
    targetNames[i] = where.name;
    // Assigning lets the later entry win: a/ONE.TXT at 0 and b/one.txt at 4 share the key ONE.TXT,
    // which ends up holding 4.
    keptFor[archset::upperAscii(where.name)] = i;
  }

  std::vector<Unpacked> unpacked;
  auto abandon = [&](int code, std::string_view reason) {
    for (const Unpacked& file : unpacked)
      files.remove(file.temporary);
    return refuse(code, reason);
  };
  for (std::size_t i = 0; i < directory.entries.size(); ++i) {
    if (targetNames[i].empty()) continue;
    const ZipEntry& entry = directory.entries[i];
    std::optional<std::uint64_t> start = dataStart(*in, entry, directory.centralStart);
    if (!start) return abandon(kArchiverFailed, kArchiveDamaged);
    const std::string upper = archset::upperAscii(targetNames[i]);
    auto stop = [&] { return files.interrupted(); };
    ExtractResult result;
    // An earlier entry of a repeated name gets no temporary file, so unpacked holds one record for
    // each name.
    if (keptFor[upper] != i) {
      // Checked all the same, as every entry is.
      result = extractEntry(
          *in, entry, *start, [](std::string_view) { return true; }, stop);
    } else {
      std::string temporary;
      std::unique_ptr<OutputFile> out = files.createTemporary(target, temporary, error);
      if (!out) return abandon(writeFailureStatus(error), writeFailure(error));
      // Recorded before the first byte is written, so abandon also removes this file if its
      // unpacking fails.
      unpacked.push_back(Unpacked{targetNames[i], temporary, false, targetNames[i]});
      result = extractEntry(
          *in, entry, *start,
          [&](std::string_view piece) {
            // Kept in the outer error because the result says only that a write failed; the switch
            // below needs the reason for its status and message.
            error = out->write(piece);
            return error == HostError::none;
          },
          stop);
      if (result == ExtractResult::done) {
        // What will replace a file is on the disk before the file goes.
        error = out->finish(DosStamp{entry.time, entry.date}, existing.count(upper) > 0);
        if (error != HostError::none) result = ExtractResult::writeFailed;
      }
    }
    // The output was destroyed with its block, so it no longer holds the temporary file open when
    // abandon removes it.
    switch (result) {
      case ExtractResult::done:
        break;
      case ExtractResult::damaged:
      case ExtractResult::unreadable:
        return abandon(kArchiverFailed, kArchiveDamaged);
      case ExtractResult::writeFailed:
        return abandon(writeFailureStatus(error), writeFailure(error));
      case ExtractResult::interrupted:
        return abandon(kArchiverFailed, kInterrupted);
    }
  }
  // Nothing below reads the archive, so it is closed before the console waits for answers.
  in.reset();
  if (files.interrupted()) return abandon(kArchiverFailed, kInterrupted);

  // Every question before anything moves.
  std::sort(unpacked.begin(), unpacked.end(),
            [](const Unpacked& a, const Unpacked& b) { return a.name < b.name; });
  std::sort(skipped.begin(), skipped.end());
  for (const std::string& name : skipped)
    run.say("  Skipping: " + printableName(name));
  bool blocked = false;
  // Only a plain file can be replaced. The loop runs to its end so that each name in the way is
  // listed before the run gives up.
  for (const Unpacked& file : unpacked) {
    auto there = existing.find(archset::upperAscii(file.name));
    if (there != existing.end() && there->second.kind != EntryKind::file) {
      run.say(std::string(kFileCreationError) + " - " + printableName(file.name));
      blocked = true;
    }
  }
  if (blocked) return abandon(kCannotDo, kFileCreationError);
  std::optional<Answer> always;  // after [A]ll or [N]one
  std::vector<Unpacked> placing;
  for (Unpacked& file : unpacked) {
    auto there = existing.find(archset::upperAscii(file.name));
    if (there != existing.end()) {
      // Once all or none has been given, the remembered answer serves and the console is not asked
      // again.
      Answer answer = always ? *always : askReplace(run, there->second.name);
      if (answer == Answer::interrupted) return abandon(kArchiverFailed, kInterrupted);
      if (answer == Answer::all || answer == Answer::none) always = answer;
      if (answer == Answer::no || answer == Answer::none) {
        files.remove(file.temporary);
        continue;
      }
      file.replace = true;
      file.placeAs = there->second.name;
    }
    // A name new to the folder gets here without a question and with replace still false.
    placing.push_back(file);
  }
  // Renames only from here on.
  for (const Unpacked& file : placing) {
    if (files.move(file.temporary, joinPath(target, file.placeAs), file.replace) ==
        HostError::none) {
      run.say("  Extracting: " + printableName(file.name));
    } else {
      files.remove(file.temporary);
      run.fail(kCannotDo, std::string(kFileCreationError) + " - " + printableName(file.name));
    }
  }
  return run.status;
}

}  // namespace archivers
