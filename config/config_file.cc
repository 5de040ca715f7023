/*
 * Keeps a set of path values on disk as quoted records and holds the open, locked file they belong
 * to. tryOpen finds the file and registers the object; from there a writer goes through store,
 * which puts a complete new version under the name and holds that one instead, while a reader goes
 * through readValues, which pulls bytes through FileBytes into ConfigReader and closes at once. A
 * non-null file_ and the registration in openFiles_ go together, so code that empties file_ also
 * calls remove, and does so before failRun.
 */
#include "config/config_file.h"

#include <array>
#include <utility>

#include "config/config_name.h"
#include "config/config_reader.h"
#include "lifecycle/file_failure.h"
#include "lifecycle/run_end.h"

namespace archset {

std::string configRecord(std::string_view value) {
  std::string record;
  // Two quotes, CR and LF are the 4 extra bytes: the 5 bytes of C:\RG make a record of 9.
  record.reserve(value.size() + 4);
  record += '"';
  record += value;
  record += "\"\r\n";
  return record;
}

// The open file's bytes for the reader. A failed read ends the data, and
// the failure is kept for the caller to report.
class ConfigFile::FileBytes final : public ByteSource {
 public:
  explicit FileBytes(File& file) : file_(file) {}

  std::string_view next() override {
    FileRead got = file_.read(buffer_.data(), buffer_.size());
    if (!got.status.ok()) {
      failure_ = errorCodeOf(got.status);
      return {};
    }
    // The view points into buffer_, which the following call overwrites.
    return {buffer_.data(), got.count};
  }

  // none while every read succeeded.
  ErrorCode failure() const { return failure_; }

 private:
  File& file_;
  ErrorCode failure_ = ErrorCode::none;
  std::array<char, 4096> buffer_;
};

ConfigFile::ConfigFile(OpenFiles& openFiles) : openFiles_(openFiles), fileSystem_(nullptr) {}

ConfigFile::ConfigFile(OpenFiles& openFiles, FileSystem& fileSystem)
    : openFiles_(openFiles), fileSystem_(&fileSystem) {}

FileSystem& ConfigFile::fileSystem() {
  if (!fileSystem_) fileSystem_ = &systemFileSystem();
  return *fileSystem_;
}

ConfigFile::~ConfigFile() {
  if (file_) openFiles_.remove(*this);
}

void ConfigFile::open(Use use, CallSite where) {
  const ErrorCode code = tryOpen(use, where);
  if (code != ErrorCode::none) failRun(code, where);
}

ErrorCode ConfigFile::tryOpen(Use use, CallSite where) {
  const bool writing = use == Use::writing;
  // Unregisters the object before add below registers it again. A failing close ends the run here,
  // even for tryReadPathSet.
  if (file_) closeAt(where);
  // Writing asks for an existing file first: creating at once would put a second file beside one
  // named RGARCH.CFG.
  const FileOpenMode existing = writing ? FileOpenMode::writeExisting : FileOpenMode::read;
  std::string name(kConfigFileName);
  FileOpen opened = fileSystem().open(name, existing);
  if (!opened.file && opened.status.missing()) {
    if (auto variant = caseVariantOf(kConfigFileName, fileSystem().currentDirectoryNames())) {
      name = *variant;
      opened = fileSystem().open(name, existing);
    } else if (writing) {
      opened = fileSystem().open(name, FileOpenMode::writeOrCreate);
    }
  }
  if (!opened.file) return errorCodeOf(opened.status);
  file_ = std::move(opened.file);
  name_ = std::move(name);
  writing_ = writing;
  // Old records are not carried over: after an open on seven records, one appendValue leaves a
  // file of one.
  records_.clear();
  openFiles_.add(*this);
  return ErrorCode::none;
}

void ConfigFile::openForWriting(CallSite where) {
  open(Use::writing, where);
}

void ConfigFile::appendValue(std::string_view value, CallSite where) {
  if (!file_ || !writing_) failRun(ErrorCode::pathFileAccessError, where);
  // Built as a new string, because records_ may change only once the commit has succeeded.
  store(records_ + configRecord(value), where);
}

void ConfigFile::store(std::string records, CallSite where) {
  // name_ is the spelling tryOpen found, so a variant in capitals keeps its name.
  FileReplace made = fileSystem().replace(name_);
  if (!made.replacement) releaseAndFail(errorCodeOf(made.status), where);
  FileWrite wrote = made.replacement->write(records);
  if (!wrote.status.ok()) releaseAndFail(errorCodeOf(wrote.status), where);
  // Must come before commit, or the name could lead to bytes that are not on the disk yet.
  FileStatus synced = made.replacement->sync();
  if (!synced.ok()) releaseAndFail(errorCodeOf(synced), where);
  FileOpen committed = made.replacement->commit();
  if (!committed.file) releaseAndFail(errorCodeOf(committed.status), where);
  // The new file holds the lock already; the old one, no longer under the
  // name, is let go. Its close has nothing left to store.
  std::unique_ptr<File> old = std::exchange(file_, std::move(committed.file));
  old->close();
  records_ = std::move(records);
}

void ConfigFile::close() {
  closeAt(CallSite{});
}

void ConfigFile::closeAt(CallSite where) {
  if (!file_) return;
  // file_ is emptied before the close can fail, so a further close while the run is ending finds
  // nothing to do.
  std::unique_ptr<File> file = std::move(file_);
  openFiles_.remove(*this);
  // Every record was on the disk before it took the name: a written file
  // has nothing left to flush.
  FileStatus closed = file->close();
  if (!closed.ok()) failRun(errorCodeOf(closed), where);
}

void ConfigFile::rewrite(const PathSet& paths, CallSite where) {
  if (!file_ || !writing_) open(Use::writing, where);
  std::string records;
  for (int slot = 1; slot <= PathSet::slotCount; ++slot)
    records += configRecord(paths.slot(slot));
  // Leaves out records_, so values appended earlier disappear; a later appendValue would add an
  // eighth record.
  store(std::move(records), where);
}

PathSet ConfigFile::readPathSet(CallSite where) {
  open(Use::reading, where);
  PathSet paths;
  const ErrorCode code = readValues(paths);
  if (code != ErrorCode::none) failRun(code, where);
  return paths;
}

std::optional<PathSet> ConfigFile::tryReadPathSet() {
  if (tryOpen(Use::reading, CallSite{}) != ErrorCode::none) return std::nullopt;
  PathSet paths;
  if (readValues(paths) != ErrorCode::none) return std::nullopt;
  return paths;
}

ErrorCode ConfigFile::readValues(PathSet& paths) {
  FileBytes bytes(*file_);
  ConfigReader reader(bytes);
  ErrorCode code = ErrorCode::none;
  for (int slot = 1; slot <= PathSet::slotCount && code == ErrorCode::none; ++slot) {
    const ConfigReader::Outcome outcome = reader.readValue(paths.slot(slot));
    if (bytes.failure() != ErrorCode::none) {
      code = bytes.failure();  // what the reader made of the cut-off data does not count
    } else if (outcome == ConfigReader::Outcome::pastEnd) {
      code = ErrorCode::inputPastEndOfFile;
    } else if (outcome == ConfigReader::Outcome::tooLong) {
      code = ErrorCode::illegalFunctionCall;
    }
  }
  if (code != ErrorCode::none) {
    release();
    return code;
  }
  std::unique_ptr<File> file = std::move(file_);
  openFiles_.remove(*this);
  // A failing close counts as a failed read although the seven values have arrived.
  return errorCodeOf(file->close());
}

void ConfigFile::release() {
  std::unique_ptr<File> file = std::move(file_);
  openFiles_.remove(*this);
  if (file) file->close();  // a failure of its own is not reported
}

void ConfigFile::releaseAndFail(ErrorCode code, CallSite where) {
  release();
  failRun(code, where);
}

}  // namespace archset
