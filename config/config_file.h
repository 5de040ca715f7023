#pragma once

#include <memory>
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
// config/config_name.h): seven records and nothing else. Only a regular
// file is opened: anything else in its place fails at once as a file that
// cannot be opened for that use.
//
// While it is open the file is held locked, exclusively for writing and
// shared for reading, and it is registered in the OpenFiles given to the
// constructor so that every end of the run closes it. Each record goes to
// the system as it is appended; close() waits until the records are on the
// disk, so a delayed write failure is reported there.
//
// Every failure ends the run through failRun with the location passed in
// (by default the caller's); the file has then been released and
// unregistered already. After a failed write the file keeps what the disk
// took.
class ConfigFile final : public OpenFile {
 public:
  explicit ConfigFile(OpenFiles& openFiles, FileSystem& fileSystem = systemFileSystem());
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;
  // Releases a file still open without reporting anything; the end of the
  // run closes it properly before this.
  ~ConfigFile();

  // Opens the file for writing, creating it when missing; its previous
  // content is gone. A file still open is closed first.
  void openForWriting(CallSite where = {});

  // Writes one record after those written since the open. Appending to a
  // file not open for writing fails as a failed write.
  void appendValue(std::string_view value,
                   CallSite where = {});

  // Completes the file; a file that is not open is left alone. A failure is
  // reported at this function.
  void close() override;

  // close, openForWriting, then the seven values in slot order. The file
  // stays open.
  void rewrite(const PathSet& paths, CallSite where = {});

  // Opens the file for reading, reads seven values (config/config_reader.h)
  // and closes it. Never creates or changes the file. Fails with "Input past
  // end of file" when the data ends before the seventh value, and with
  // "Illegal function call" for a value longer than the longest text.
  PathSet readPathSet(CallSite where = {});

  bool isOpen() const { return file_ != nullptr; }

 private:
  class FileBytes;

  // What the file is opened for.
  enum class Use { reading, writing };

  void closeAt(CallSite where);
  void open(Use use, CallSite where);
  [[noreturn]] void releaseAndFail(ErrorCode code, CallSite where);

  OpenFiles& openFiles_;
  FileSystem& fileSystem_;
  std::unique_ptr<File> file_;
  bool writing_ = false;
};

}  // namespace archset
