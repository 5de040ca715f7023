#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/path_set.h"
#include "lifecycle/error_code.h"
#include "lifecycle/open_files.h"
#include "lifecycle/run_end.h"
#include "platform/file.h"

namespace archset {

// One record of the configuration file: a double quote, the value's bytes
// unchanged, a double quote, CR LF.
std::string configRecord(std::string_view value);

// The configuration file, rgarch.cfg in the current directory (or the one
// entry whose name differs from it only in letter case, see
// config/config_name.h, which then keeps that name): seven records and
// nothing else. Only a regular file is opened: anything else in its place
// fails at once as a file that cannot be opened for that use.
//
// The file is never half there. It is never written in place: each store
// (every appendValue, every rewrite) writes all the records so far to a new
// file beside it, flushes that to the disk and renames it over the old one
// (FileSystem::replace), so that at every moment, whatever ends the
// program, the name holds the old records or the new ones, whole. Opening
// for writing leaves an existing file as it is until the first store.
//
// While it is open the file is held locked, exclusively for writing and
// shared for reading, and it is registered in the OpenFiles given to the
// constructor so that every end of the run closes it. The lock is on the
// file under the name, and it goes with the name: each new file is locked
// before it takes the name, and the old one released after, so an editor
// holds the configuration from its open to its close, across every
// rewrite, against another editor and against a backup or restore reading
// it ("Permission denied" at once).
//
// Every failure, but those of tryReadPathSet, ends the run through failRun
// with the location passed in (by default the caller's); the file has then
// been released and unregistered already. A store that fails (a full disk,
// for one) leaves no new file behind, and the file as it was before it,
// except when only the flush of the folder after the new version took the
// name failed: the file then holds the new version.
class ConfigFile final : public OpenFile {
 public:
  // The file in the system's file system, looked up at the first open: a
  // run that never opens the file (the help) does not make it.
  explicit ConfigFile(OpenFiles& openFiles);
  ConfigFile(OpenFiles& openFiles, FileSystem& fileSystem);
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;
  // Releases a file still open without reporting anything; the end of the
  // run closes it properly before this.
  ~ConfigFile();

  // Opens the file for writing, creating it empty when missing. An existing
  // file keeps its content until the first value is stored; from then on it
  // holds only what was stored since this open. A file still open is closed
  // first.
  void openForWriting(CallSite where = {});

  // Stores one record after those stored since the open: the file then
  // holds them all, and this one. Appending to a file not open for writing
  // fails as a failed write.
  void appendValue(std::string_view value, CallSite where = {});

  // Releases the file; a file that is not open is left alone. Everything
  // stored is on the disk already. A failure is reported at this function.
  void close() override;

  // Stores the seven values in slot order in place of everything before
  // them, in one step: the file holds its old records until it holds these
  // seven. Opens the file for writing first when it is not open; it stays
  // open afterwards.
  void rewrite(const PathSet& paths, CallSite where = {});

  // Opens the file for reading, reads seven values (config/config_reader.h)
  // and closes it. Never creates or changes the file. Fails with "Input past
  // end of file" when the data ends before the seventh value, and with
  // "Illegal function call" for a value longer than the longest text.
  PathSet readPathSet(CallSite where = {});

  // The values stored, for a caller that only shows them: read exactly as
  // readPathSet reads them, but where readPathSet would end the run (no
  // file, a short or malformed one, one that cannot be opened, read or
  // closed) nullopt, with the file released and nothing reported. Never
  // creates or changes the file. A file still open is closed first, as
  // close does it, and a failure of that close is reported.
  std::optional<PathSet> tryReadPathSet();

  bool isOpen() const { return file_ != nullptr; }

 private:
  class FileBytes;

  // What the file is opened for.
  enum class Use { reading, writing };

  void closeAt(CallSite where);
  void open(Use use, CallSite where);
  // As open, but gives back the failure of the open (none: it is open)
  // instead of reporting it.
  ErrorCode tryOpen(Use use, CallSite where);
  // Reads the seven values from the file open for reading and closes it;
  // gives back why it stopped (none: all seven were read), the file
  // released either way.
  ErrorCode readValues(PathSet& paths);
  // Lets go of the file without a report.
  void release();
  FileSystem& fileSystem();
  // Puts records in the file's place through a replacement; they are then
  // records_.
  void store(std::string records, CallSite where);
  [[noreturn]] void releaseAndFail(ErrorCode code, CallSite where);

  OpenFiles& openFiles_;
  FileSystem* fileSystem_;  // null: the system's, not looked up yet
  std::unique_ptr<File> file_;
  std::string name_;     // the name the file was found or made under
  std::string records_;  // what the file holds since the open for writing
  bool writing_ = false;
};

}  // namespace archset
