/*
 * Runs an archiver inside the interpreter and turns its DOS paths into host files. runArchiver
 * checks the words for unmapped drives, then builds the file and console adapters for one run.
 * Paths pass through hostFolder or hostPath before the session's file system is touched, and host
 * results come back through archiverErrorOf. list records names that DOS paths cannot hold and
 * createTemporary records temporaries; hostPath looks in both records before it parses, so a path
 * from either must come back unchanged to be found.
 */
#include "doscmd/dos_archiver_host.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string_view>

#include "doscmd/dos_path.h"
#include "doscmd/host_lookup.h"
#include "doscmd/local_time.h"
#include "platform/usable_cores.h"
#include "zip/worker_count.h"

namespace doscmd {

using archivers::EntryKind;
using archivers::FolderEntry;
using archivers::HostError;
using archset::HostKind;
using archset::HostResult;

// A move onto an existing file without leave to replace it comes back as exists, which the
// archivers see as accessDenied. An interruption and an unexplained failure both end as other.
// With no default label, a compiler that checks switches can point out a result added later.
HostError archiverErrorOf(HostResult result) {
  switch (result) {
    case HostResult::done:
      return HostError::none;
    case HostResult::noSpace:
      return HostError::diskFull;
    case HostResult::busy:
      return HostError::sharingViolation;
    case HostResult::noDescriptors:
      return HostError::tooManyFiles;
    case HostResult::exists:
      return HostError::accessDenied;
    case HostResult::interrupted:
    case HostResult::failed:
      break;
  }
  return HostError::other;
}

std::optional<std::string> DosArchiverFiles::hostFolder(const std::string& path) {
  ParsedPath parsed = parseDosPath(session_.drives, path);
  if (parsed.problem != PathProblem::none) return std::nullopt;
  return locateFolder(session_.fs, parsed.path);
}

// Gives a path even when no such file exists, so that new files can be named: the last name stays
// as typed if nothing matches, but takes the host's spelling if something does. With MSGS on the
// host, \msgs\X.ZIP on A: becomes /a/MSGS/X.ZIP.
std::optional<std::string> DosArchiverFiles::hostPath(const std::string& path) {
  if (auto temporary = temporaries_.find(path); temporary != temporaries_.end()) {
    return temporary->second;
  }
  // Must come before the parsing, which would take a backslash inside the host name for a
  // separator.
  if (auto odd = oddNames_.find(path); odd != oddNames_.end()) return odd->second;
  ParsedPath parsed = parseDosPath(session_.drives, path);
  if (parsed.problem != PathProblem::none || parsed.path.namesFolder) return std::nullopt;
  std::optional<std::string> folder = locateParent(session_.fs, parsed.path);
  if (!folder) return std::nullopt;
  const std::string& name = parsed.path.lastName();
  std::optional<archset::HostEntry> found = findEntry(session_.fs, *folder, name);
  return joinHostPath(*folder, found ? found->name : name);
}

std::optional<std::vector<FolderEntry>> DosArchiverFiles::list(const std::string& folder) {
  std::optional<std::string> host = hostFolder(folder);
  if (!host) return std::nullopt;
  // Cleared first, so that an ENOMEM seen after a failed listing is not left over from an earlier
  // call.
  errno = 0;
  std::optional<std::vector<archset::HostEntry>> listed =
      listWithoutAbandonedWork(session_.fs, *host);
  if (!listed) {
    // A folder that could not be read for want of memory is no folder
    // that cannot be read: the archivers say which it was.
    if (errno == ENOMEM) throw std::bad_alloc();
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  entries.reserve(listed->size());
  for (archset::HostEntry& entry : *listed) {
    // A host name that a DOS path cannot hold as it is (a backslash, a
    // colon) is still found under the path the archivers make of it.
    if (entry.name.find_first_of("\\:") != std::string::npos) {
      // Recorded while entry.name is still whole: the name is moved away just below, and from
      // there on only listedEntry.name holds it.
      oddNames_[archivers::joinPath(folder, entry.name)] = joinHostPath(*host, entry.name);
    }
    FolderEntry listedEntry{
        std::move(entry.name), entry.link ? EntryKind::link : EntryKind::other, 0, {}};
    if (entry.kind == HostKind::folder) {
      listedEntry.kind = EntryKind::folder;
    } else if (entry.kind == HostKind::file) {
      // Its size and time: a file gone since the folder was read is not listed.
      std::optional<archset::HostEntry> file = session_.fs.entry(*host, listedEntry.name);
      if (!file) continue;
      // An entry that stopped being a regular file between the two looks stays in the list, but
      // without size or details and not as a file.
      if (file->kind == HostKind::file) {
        listedEntry.kind = EntryKind::file;
        listedEntry.size = file->size;
        listedEntry.details =
            zip::FileDetails{archset::localDosStamp(file->modified), file->modified,
                             !file->writable, zip::FileOwner{file->uid, file->gid}};
      }
    }
    entries.push_back(std::move(listedEntry));
  }
  return entries;
}

bool DosArchiverFiles::isFolder(const std::string& path) {
  return hostFolder(path).has_value();
}

// A path that leads to no host path equals nothing, not even itself.
bool DosArchiverFiles::sameFile(const std::string& a, const std::string& b) {
  std::optional<std::string> hostA = hostPath(a), hostB = hostPath(b);
  return hostA && hostB && session_.fs.sameFile(*hostA, *hostB);
}

// Sets error only when it returns null; on success the caller's value is left as it was.
std::unique_ptr<archivers::InputFile> DosArchiverFiles::openInput(const std::string& path,
                                                                  HostError& error) {
  std::optional<std::string> host = hostPath(path);
  if (!host) {
    error = HostError::pathNotFound;
    return nullptr;
  }
  HostResult failure = HostResult::failed;
  std::unique_ptr<archivers::InputFile> in = session_.fs.openFile(*host, &failure);
  if (in) return in;
  error = archiverErrorOf(failure);
  // A file that has gone since its folder was read.
  const std::size_t slash = host->rfind('/');
  // A plain failed does not tell a missing file from an unreadable one, so the folder is asked
  // again. /a/B.ZIP splits at 2 into /a and B.ZIP; for a file directly under the root the slash is
  // at 0, and one character is kept so that the folder is / and not empty.
  if (failure == HostResult::failed &&
      !session_.fs.entry(host->substr(0, slash == 0 ? 1 : slash), host->substr(slash + 1))) {
    error = HostError::notFound;
  }
  return in;
}

std::unique_ptr<archivers::OutputFile> DosArchiverFiles::createTemporary(const std::string& folder,
                                                                         std::string& path,
                                                                         HostError& error) {
  std::optional<std::string> host = hostFolder(folder);
  if (!host) {
    error = HostError::pathNotFound;
    return nullptr;
  }
  // Keyed by host folder, so A:\MSGS and a:\msgs share one work folder. A first request leaves an
  // empty pointer here, which is filled below.
  std::unique_ptr<WorkFolder>& work = work_[*host];
  if (!work) {
    work = std::make_unique<WorkFolder>(session_.fs, *host);
    if (!work->path()) {
      error = work->failure() == HostResult::failed ? HostError::accessDenied
                                                    : archiverErrorOf(work->failure());
      // Leaves the slot empty again, so the next request tries afresh instead of using a work
      // folder without a path. The failure has to be read before this.
      work.reset();
      return nullptr;
    }
  }
  // One counter serves all the folders, so two temporaries of this object never share a name; a
  // number whose file could not be made is not used again.
  const std::string name = std::to_string(++made_);
  const std::string hostFile = joinHostPath(*work->path(), name);
  HostResult failure = HostResult::failed;
  std::unique_ptr<archivers::OutputFile> out = session_.fs.createFile(hostFile, &failure);
  if (!out) {
    error = archiverErrorOf(failure);
    return nullptr;
  }
  // A NUL first: no path on a command line can take this name.
  path = std::string(1, '\0') + name;
  temporaries_[path] = hostFile;
  return out;
}

// A target that exists in another letter case is resolved to its host spelling, so moving to
// old.zip beside OLD.ZIP meets that file and needs replace. A refused move keeps the temporary's
// record, and the caller can still move or remove it.
HostError DosArchiverFiles::move(const std::string& from, const std::string& to, bool replace) {
  std::optional<std::string> source = hostPath(from), target = hostPath(to);
  if (!source || !target) return HostError::pathNotFound;
  HostResult moved = session_.fs.moveFile(*source, *target, replace);
  if (moved == HostResult::done) temporaries_.erase(from);
  return archiverErrorOf(moved);
}

void DosArchiverFiles::remove(const std::string& path) {
  std::optional<std::string> host = hostPath(path);
  if (!host) return;
  session_.fs.removeFile(*host);
  temporaries_.erase(path);
}

bool DosArchiverFiles::interrupted() {
  return session_.signalled() != 0;
}

// An unset variable is passed on as nullopt, which keeps it distinct from one set to an empty
// string.
int DosArchiverFiles::workers() {
  const char* jobs = std::getenv("ARCHSET_JOBS");
  return zip::workerCount(jobs ? std::optional<std::string_view>(jobs) : std::nullopt,
                          archset::usableCores())
      .workers;
}

namespace {

// The archivers keep their buffers on the stack, in pieces of 64 KiB. Its
// pages are made before they run, so that a run short of memory fails at
// an allocation, which it tells, and never at a page of the stack, which
// no process survives.
[[gnu::noinline]] void makeStackPages() {
  // 256 KiB in steps of 4096 bytes makes 64 writes, one in each page. The writes go through a
  // volatile pointer because the array is never read and they could otherwise be dropped. The
  // function stays out of line so that its frame is given back before the archiver's frames take
  // the same stretch of stack.
  constexpr std::size_t kStack = 256 * 1024, kPage = 4096;
  char pages[kStack];
  volatile char* page = pages;
  for (std::size_t at = 0; at < kStack; at += kPage)
    page[at] = 0;
}

}  // namespace

void runArchiver(Session& session, Archiver archiver, const std::vector<Word>& args) {
  makeStackPages();
  std::vector<archivers::Argument> arguments;
  arguments.reserve(args.size());
  for (const Word& word : args) {
    // Switches are passed over, and the length is tested before the second character is read. With
    // Q: unmapped, Q:\X.ZIP ends the run here, before any file is touched.
    if (!isSwitch(word, '-') && word.text.size() >= 2 && word.text[1] == ':' &&
        !session.drives.drive(word.text[0])) {
      return session.fail(kBadCommandLine, kInvalidDrive);
    }
    arguments.push_back(archivers::Argument{word.text, word.quoted});
  }
  int status = kDone;
  {
    // The block ends both objects before the status is settled: the console goes first and flushes
    // its kept lines, then the files go with their work folders.
    DosArchiverFiles files(session);
    DosArchiverConsole console(session);
    status = archiver(files, console, arguments);
  }
  // A failure the session already holds outranks the archiver's own status, which counts only
  // while the session's is still kDone.
  if (session.status == kDone) session.status = status;
}

}  // namespace doscmd
