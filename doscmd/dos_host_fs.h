#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doscmd/work_name.h"
#include "zip/file_io.h"

namespace archset {

// What a folder entry is, as lstat(2) sees it: a symbolic link is `other`,
// never the thing it points to.
enum class HostKind : std::uint8_t { file, folder, other };

struct HostEntry {
  std::string name;
  HostKind kind = HostKind::other;
  // A regular file with any execute permission bit. Filled by entry();
  // list() leaves it false, so that a folder is read without a look-up
  // for each of its entries.
  bool executable = false;
  // A symbolic link (kind `other`). Filled by list() and entry().
  bool link = false;
  // A regular file's size, time of last change (seconds since the
  // epoch), whether any write permission bit is set, and its owner and
  // group. Filled by entry() only.
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  bool writable = true;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

enum class HostResult : std::uint8_t {
  done,
  exists,         // an entry of the target name is in the way
  noSpace,        // the disk or the user's quota is full
  busy,           // a source is being written by another program (it holds a lock)
  noDescriptors,  // no file could be opened: too many are open (RLIMIT_NOFILE)
  interrupted,    // an ending signal came (dos_host_signals.h)
  failed,         // anything else
};

// One entry renamed by moveFiles: its name in the folder it leaves, its
// name in the folder it enters, and whether it may go over an entry there.
struct FileMove {
  std::string from;
  std::string to;
  bool replace = false;
};

// Where a symbolic link leads.
struct LinkEnd {
  enum class Kind : std::uint8_t {
    file,     // a regular file inside the folder: `path`, its physical path
    outside,  // a file outside the folder
    broken,   // nothing, a loop, or something that is no regular file
  };
  Kind kind = Kind::broken;
  std::string path;
};

// The host file system as the DOS command interpreter stand-in uses it.
// Paths are absolute host paths. No operation follows a symbolic link in
// the last name of a path; the callers walk the folders above it entry by
// entry, so that a link is never followed anywhere.
class DosHostFs {
 public:
  virtual ~DosHostFs() = default;

  // The current folder as a physical path (no symbolic links in it);
  // nullopt when it cannot be named (removed, or not reachable).
  virtual std::optional<std::string> currentFolder() = 0;

  // The physical path of a folder, symbolic links resolved; nullopt when
  // path is no folder. Relative paths start at the current folder.
  virtual std::optional<std::string> realFolder(const std::string& path) = 0;

  // The entries of a folder, "." and ".." left out, in no particular order;
  // nullopt when it cannot be read (whole). `executable` is not filled.
  virtual std::optional<std::vector<HostEntry>> list(const std::string& folder) = 0;

  // The entry of exactly this name in a folder, a symbolic link not
  // followed; nullopt when there is none.
  virtual std::optional<HostEntry> entry(const std::string& folder, const std::string& name) = 0;

  virtual HostResult removeFile(const std::string& path) = 0;

  // One new folder; `exists` when any entry has that name.
  virtual HostResult makeFolder(const std::string& path) = 0;

  // Writes the contents of the regular files `from`, joined in order, to
  // `to`, each read under a shared lock: a source that another program
  // holds a lock on (for writing) is `busy` and nothing is copied. The
  // bytes go to a new work file beside `to` first, which takes the
  // first source's permission bits (less the umask) and, with one source,
  // its modification time, and is then put in place: over whatever `to`
  // is when `replace`, else only while no entry of that name exists
  // (`exists` otherwise). A failure leaves `to` as it was and removes the
  // partial copy; so does an ending signal (`interrupted`).
  virtual HostResult copyFiles(const std::vector<std::string>& from, const std::string& to,
                               bool replace) = 0;

  // Whether two paths name the same file (device and inode).
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;

  // A new work folder inside `inside` that only this user can enter, for
  // work in progress; nullopt when it cannot be made. It is marked as this
  // process's (a lock held until removeTree removes it), so that another
  // run can tell that it was abandoned.
  // `failure`, if given, receives why none could be made (`noSpace`: no
  // free entry on the disk).
  virtual std::optional<std::string> makePrivateFolder(const std::string& inside,
                                                       HostResult* failure = nullptr) = 0;

  // Removes a work entry (isWorkName) of the folder when the process that
  // made it is gone (killed before it could clean up); one still in use is
  // left alone. A work folder killed while it held a target's folders on
  // their way in (replaceFolder) puts them back into the target first, and
  // is kept when one cannot go back. Whether it was removed.
  virtual bool removeAbandoned(const std::string& folder, const std::string& name) = 0;

  // Where the symbolic link at `path` leads, judged against `root`, a
  // physical folder path: only a file inside it is `file`.
  virtual LinkEnd followLink(const std::string& path, const std::string& root) = 0;

  // Renames an entry within one file system: over whatever `to` is when
  // `replace`, else only while no entry of that name exists.
  virtual HostResult moveFile(const std::string& from, const std::string& to, bool replace) = 0;

  // Renames entries from one folder into another on the same file system,
  // in order, the two folders found once for all of them rather than once
  // for each, and stops at the first that fails: the result of each move
  // tried (the last one the failure, if any). A move that may replace an
  // entry exchanges the two instead, so that the entry it replaced stays in
  // `fromFolder` under `from`, and the same move made the other way puts
  // both back; where the file system cannot exchange entries, it renames
  // over the entry, which is then gone. A move that must not replace
  // renames only while no entry of that name exists.
  virtual std::vector<HostResult> moveFiles(const std::string& fromFolder,
                                            const std::string& toFolder,
                                            const std::vector<FileMove>& moves) = 0;

  // Writes the named files of a folder to the disk, their bytes and size,
  // so that a rename made afterwards cannot outlive a crash that they do
  // not. One file is written alone; for more, the folder's whole file
  // system is written in one step, which costs far less than a wait for
  // each, and the files themselves are not opened. false when the folder
  // (or the one file) cannot be opened or the disk reports a failure (a
  // delayed write that was lost).
  virtual bool flushToDisk(const std::string& folder, const std::vector<std::string>& names) = 0;

  // The size of a regular file, and up to `size` of its bytes from
  // `offset` (fewer where it ends); nullopt when it cannot be read.
  virtual std::optional<std::uint64_t> fileSize(const std::string& path) = 0;
  virtual std::optional<std::string> readBytes(const std::string& path, std::uint64_t offset,
                                               std::size_t size) = 0;

  // A regular file opened to read at any offset, under a shared lock (as
  // copyFiles reads); no symbolic link is followed. nullptr when it cannot
  // be, `failure` receiving why (`busy`: another program holds a lock to
  // write it; `noDescriptors`).
  virtual std::unique_ptr<zip::InputFile> openFile(const std::string& path,
                                                   HostResult* failure) = 0;

  // A new file of that path, which no entry may have (`exists`), with the
  // permissions any new file gets (0666 less the umask). Its writes and
  // finish report a full disk and a file-size limit as diskFull, too few
  // descriptors as tooManyFiles. nullptr when it cannot be made, `failure`
  // receiving why.
  virtual std::unique_ptr<zip::OutputFile> createFile(const std::string& path,
                                                      HostResult* failure) = 0;

  // Gives the regular file `path` the permission bits `mode` (0777 at
  // most; nullopt: those it was made with), less its write bits when
  // `readOnly`, and the time of last change `modified` (seconds since the
  // epoch). A symbolic link is not followed; a time the file system cannot
  // keep is no failure.
  virtual HostResult setModeAndTime(const std::string& path, std::optional<std::uint32_t> mode,
                                    bool readOnly, std::int64_t modified) = 0;

  // Gives the file `name` of a folder the owner `uid` and the group `gid`
  // when this process may give files away (it runs as root), each only
  // when the host knows a user (a group) of that number; otherwise leaves
  // it as it is (done). A symbolic link is not followed.
  virtual HostResult giveOwner(const std::string& folder, const std::string& name,
                               std::uint32_t uid, std::uint32_t gid) = 0;

  // Whether two folders are on one file system, so that entries can be
  // renamed from one into the other.
  virtual bool sameFileSystem(const std::string& a, const std::string& b) = 0;

  // Puts the folder `work` in the place of the folder `target` beside it
  // when `target` holds nothing but folders (a board's main folder holds
  // its other folders): those move into `work` first, then the two trade
  // places in one step, `work` taking target's permissions, owner, ACLs
  // and extended attributes, and the empty folder that was `target` is
  // removed. Whatever ends the process, every folder is in `target` or in
  // `work`, and a cleanup of abandoned work in their parent
  // (removeAbandoned) puts back those in `work`. false, with nothing
  // changed, when `target` holds anything else or a step cannot be made (a
  // mount point, a file system without the exchange, an attribute that
  // cannot be given to `work`).
  virtual bool replaceFolder(const std::string& work, const std::string& target) = 0;

  // Removes a folder and everything in it; links inside are removed, never
  // followed. Failures are ignored. A work folder's mark goes with it.
  virtual void removeTree(const std::string& path) = 0;
};

// The host's file system.
DosHostFs& systemDosHostFs();

}  // namespace archset
