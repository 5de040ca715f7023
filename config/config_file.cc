/*
 * Puts the configuration's records on the disk by replacing the whole file, and reads them back
 * through ConfigReader. open() settles the name and registers the object; appendValue() and
 * rewrite() then go through store(), which needs a file open for writing and leaves file_ as the
 * new version and records_ as its content. Once a file is held, failures release and unregister it
 * before failRun() ends the run.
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
  // Two quotes, CR and LF make the 4: the value A gives 5 bytes.
  record.reserve(value.size() + 4);
  record += '"';
  record += value;
  record += "\"\r\n";
  return record;
}

// The open file's bytes for the reader; a failed read ends the run.
class ConfigFile::FileBytes final : public ByteSource {
 public:
  FileBytes(ConfigFile& owner, CallSite where) : owner_(owner), where_(where) {}

  // The returned view points into buffer_, so it holds only until the next call overwrites it.
  std::string_view next() override {
    FileRead got = owner_.file_->read(buffer_.data(), buffer_.size());
    if (!got.status.ok()) owner_.releaseAndFail(errorCodeOf(got.status), where_);
    return {buffer_.data(), got.count};
  }

 private:
  ConfigFile& owner_;
  CallSite where_;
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
  // file_ is set exactly while the object is registered. Without this, openFiles_ would go on
  // referring to a destroyed object.
  if (file_) openFiles_.remove(*this);
}

void ConfigFile::open(Use use, CallSite where) {
  const bool writing = use == Use::writing;
  if (file_) closeAt(where);
  const FileOpenMode existing = writing ? FileOpenMode::writeExisting : FileOpenMode::read;
  std::string name(kConfigFileName);
  FileOpen opened = fileSystem().open(name, existing);
  // Only a missing name leads to the search for another spelling. A file that is locked or refused
  // is reported as it is, and a reader that finds no variant keeps the missing status.
  if (!opened.file && opened.status.missing()) {
    if (auto variant = caseVariantOf(kConfigFileName, fileSystem().currentDirectoryNames())) {
      name = *variant;
      opened = fileSystem().open(name, existing);
    } else if (writing) {
      opened = fileSystem().open(name, FileOpenMode::writeOrCreate);
    }
  }
  // Nothing is held or registered yet, so failRun() can be called directly.
  if (!opened.file) failRun(errorCodeOf(opened.status), where);
  file_ = std::move(opened.file);
  name_ = std::move(name);
  writing_ = writing;
  // Values appended from here on start a new list, although the file still holds its old records
  // until the first store.
  records_.clear();
  openFiles_.add(*this);
}

void ConfigFile::openForWriting(CallSite where) {
  open(Use::writing, where);
}

void ConfigFile::appendValue(std::string_view value, CallSite where) {
  if (!file_ || !writing_) failRun(ErrorCode::pathFileAccessError, where);
  // The longer text is built apart from records_, which changes only when the store has succeeded.
  store(records_ + configRecord(value), where);
}

void ConfigFile::store(std::string records, CallSite where) {
  FileReplace made = fileSystem().replace(name_);
  if (!made.replacement) releaseAndFail(errorCodeOf(made.status), where);
  FileWrite wrote = made.replacement->write(records);
  if (!wrote.status.ok()) releaseAndFail(errorCodeOf(wrote.status), where);
  // The flush must come before the commit: otherwise the name could lead to content that is not on
  // the disk yet.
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
  // Taken out of file_ and unregistered before the close can fail, so that closing again while the
  // run ends finds nothing to do.
  std::unique_ptr<File> file = std::move(file_);
  openFiles_.remove(*this);
  // Every record was on the disk before it took the name: a written file
  // has nothing left to flush.
  FileStatus closed = file->close();
  if (!closed.ok()) failRun(errorCodeOf(closed), where);
}

void ConfigFile::rewrite(const PathSet& paths, CallSite where) {
  // A file open only for reading is closed and opened again for writing.
  if (!file_ || !writing_) open(Use::writing, where);
  std::string records;
  for (int slot = 1; slot <= PathSet::slotCount; ++slot)
    records += configRecord(paths.slot(slot));
  store(std::move(records), where);
}

PathSet ConfigFile::readPathSet(CallSite where) {
  open(Use::reading, where);
  FileBytes bytes(*this, where);
  ConfigReader reader(bytes);
  PathSet paths;
  for (int slot = 1; slot <= PathSet::slotCount; ++slot) {
    switch (reader.readValue(paths.slot(slot))) {
      case ConfigReader::Outcome::value:
        break;
      case ConfigReader::Outcome::pastEnd:
        releaseAndFail(ErrorCode::inputPastEndOfFile, where);
        break;
      case ConfigReader::Outcome::tooLong:
        releaseAndFail(ErrorCode::illegalFunctionCall, where);
        break;
    }
  }
  // Closed before the values are returned, so a failed close ends the run even though all seven
  // were read.
  closeAt(where);
  return paths;
}

void ConfigFile::releaseAndFail(ErrorCode code, CallSite where) {
  std::unique_ptr<File> file = std::move(file_);
  openFiles_.remove(*this);
  if (file) file->close();  // the failure being reported is the one that counts
  failRun(code, where);
}

}  // namespace archset
