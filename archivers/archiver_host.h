#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shown_name.h"
#include "zip/file_io.h"

namespace archivers {

using zip::DosStamp;
using zip::FileDetails;
using zip::HostError;
using zip::InputFile;
using zip::OutputFile;

// What a folder entry is, its links not followed: `link` is a symbolic
// link (or another reparse point), `other` a device, a pipe and the like.
enum class EntryKind { file, folder, link, other };

// One entry of a folder, as the host names it.
struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::file;
  std::uint64_t size = 0;
  FileDetails details;  // a file's: what the archive keeps of it
};

// The files the archivers see. Paths are the host's, as the command line
// gave them, joined with joinPath; "" is the current folder.
class ArchiverFiles {
 public:
  virtual ~ArchiverFiles() = default;
  // Every entry of a folder but "." and ".."; nullopt when it cannot be read.
  virtual std::optional<std::vector<FolderEntry>> list(const std::string& folder) = 0;
  virtual bool isFolder(const std::string& path) = 0;
  // Whether two paths name one file, however they are spelled.
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;
  // A file to read; `error` is notFound when there is none of that name
  // (it may have gone since its folder was read), sharingViolation when
  // another program is writing it, tooManyFiles when no more can be open.
  virtual std::unique_ptr<InputFile> openInput(const std::string& path, HostError& error) = 0;
  // A new file of a name no file has in `folder`; `path` receives its path.
  virtual std::unique_ptr<OutputFile> createTemporary(const std::string& folder, std::string& path,
                                                      HostError& error) = 0;
  // Renames a file; over a file of that name only with `replace`.
  virtual HostError move(const std::string& from, const std::string& to, bool replace) = 0;
  virtual void remove(const std::string& path) = 0;
  // Whether the user has asked the program to stop (the break keys, the
  // console closing).
  virtual bool interrupted() = 0;
  // The threads the archivers may compress and check on: ARCHSET_JOBS
  // when it is a whole number from 1 on, else the cores this process may
  // run on (zip/worker_count.h). What an archive holds never depends on it.
  virtual int workers() = 0;
};

// The console: messages out, answers in.
class ArchiverConsole {
 public:
  virtual ~ArchiverConsole() = default;
  virtual void write(std::string_view bytes) = 0;
  // One line typed, without its line end; nullopt at the end of the input
  // or when the program is asked to stop.
  virtual std::optional<std::string> readLine() = 0;
};

// `folder` and `name` with a backslash between them where none is.
std::string joinPath(std::string_view folder, std::string_view name);

// A path split into the folder that holds its last name and that name:
// "C:\RG\*.*" gives "C:\RG" and "*.*", "C:\X.ZIP" gives "C:\" and
// "X.ZIP", "C:X.ZIP" gives "C:" and "X.ZIP", "X.ZIP" gives "" and "X.ZIP".
std::pair<std::string, std::string> splitPath(std::string_view path);

// A name as a message shows it, so that none of its bytes acts on the
// console (platform/shown_name.h).
using archset::printableName;

}  // namespace archivers
