// doscmd: a DOS-style command interpreter stand-in, for running ArchivSet's
// commands on a Unix host with real ZIP files.
//
//   doscmd /C command-line
//
// runs one command and exits with its status (doscmd(1), EXIT STATUS; the
// codes are ExitStatus in messages.h). The command line is one argument after
// /C, taken byte for byte (several are joined with single blanks).
//
// Command line. Blanks (space, tab) separate words. A double-quoted part is
// kept together, its quotes removed; a quote left open runs to the end of
// the line. Nothing else is special: there are no pipes, redirections,
// variables or command separators, so no byte of an argument can start
// anything. A word that begins inside quotes is always data, never a switch
// or an option.
//
// Drives. DOSDRIVE_A=/media/floppy, DOSDRIVE_C=/srv/bbs, ... map drive
// letters to host folders (resolved to their physical paths at start; a
// folder that does not exist leaves its letter unmapped). A path with `X:`
// starts in that drive's folder (a bare `X:` is the drive's current
// folder); an unmapped letter gives "Invalid drive specification".
// DOSDRIVE_X_MOUNT=required guards drive X: unless its folder is the root
// of a mounted file system, the drive is not ready, and a command that
// names it does nothing but say "Drive not ready". The
// current drive is the mapped drive whose folder holds the host's current
// folder (the innermost one if mappings nest); its current folder is the
// host's, every other drive's current folder is its root. When the host's
// current folder is inside no mapped drive, it is itself the root of the
// current drive: a path without a letter stays inside it.
//
// Paths. `\` separates names (`/` too, as DOS allows). A path starting
// with `\` starts at its drive's root, any other at its drive's current
// folder. `.` stays, `..` goes up and stops at the drive's root: no path
// leaves its drive's folder. `:` and NUL are in no name. Each name is
// matched against the host folder ignoring ASCII case, the exact name
// first, then the first match in byte order; names that commands create
// keep the case they were given. Symbolic links are never followed, except
// that COPY copies the file a source link names when it lies inside the
// same drive's folder. Otherwise a link in the middle of a path ends it
// ("Path not found"), a link as the last name is no file to read, delete
// or replace, and an entry in the way when creating.
//
// Wildcards. `*` and `?` only in the last name of a path. Names and
// patterns are split into base and extension at the LAST dot and the two
// parts matched separately, ignoring ASCII case: `*` matches any run, `?`
// one character or nothing at the end of its part; a pattern without a dot
// asks for an empty extension. `*.ZIP` matches A.ZIP and b.zip, not
// A.ZIP.BAK; `*.*` matches every name, names without a dot included.
// Wildcards match regular files only.
//
// Program names. A file name ending in .EXE or .COM that matches no entry
// also finds an executable host file of its base name: `COPY ARCHSET.EXE
// A:` copies the host program `archset`.
//
// Commands (command words ignoring case). Messages go to standard output,
// each line ended with CR LF as DOS writes them.
//   DEL path          removes the matching regular files. "File not found"
//                     (nothing to delete: no failure), "Path not found",
//                     "Access denied".
//   MD path           makes one folder. "Unable to create directory" when
//                     it exists (no failure) or cannot be made.
//   COPY src [dst]    copies the matching files to a file, into a folder,
//                     or to a bare drive (its current folder); no dst: the
//                     current folder. Copied into a folder, a file keeps its
//                     host name as found (`archset`, `rgarch.cfg`); onto an
//                     existing file in any case, that file's name. Several
//                     sources onto one file are joined. Existing files are
//                     replaced, each copy put in place only when complete,
//                     with its source's permissions and date. A source is
//                     read under a shared lock: one that another program
//                     holds for writing is not copied ("Sharing violation
//                     - NAME"). A source named exactly that is a symbolic
//                     link is copied when the file it leads to lies inside
//                     the same drive's folder ("Link leads outside the
//                     drive - NAME" otherwise).
//                     "        1 File(s) copied" (the count in 9 columns),
//                     "File not found", "File cannot be copied onto
//                     itself", "Path not found", "File creation error",
//                     "Insufficient disk space".
//   PKZIP[.EXE] [-EX] archive [pattern ...]
//                     adds the matching regular files (default `*.*`)
//                     without paths and without recursion, at maximum
//                     compression: zip -9 -j -nw -b WORK WORK/ARCHIVE -@,
//                     the host paths one a line on its standard input (any
//                     number of them; a name with a line break goes after
//                     `--`), ZIP and ZIPOPT removed from its environment.
//                     WORK is a work folder beside the archive; the new
//                     archive (an existing one is updated from a copy) gets
//                     its name only when zip has ended well and unzip -t
//                     -qq has read it back ("Archive damaged" otherwise),
//                     so an archive is replaced only by a complete one. "  Adding: NAME"
//                     as zip takes each file. An archive name without a dot
//                     gets .ZIP. "No files to add - NAME not made" (no
//                     failure); failures end in "REASON - NAME not made",
//                     after "Cannot read FILE" for each file zip could not
//                     read.
//   PKUNZIP[.EXE] archive [folder]
//                     extracts every entry into the folder (default the
//                     current one) without paths: unzip -q -j -o -d WORK --
//                     ARCHIVE into a work folder (beside an empty target,
//                     else inside it; UNZIP, UNZIPOPT, ZIPINFO, ZIPINFOOPT
//                     removed; the archive's name escaped from unzip's
//                     wildcards). Only when unzip has ended well are its
//                     regular files put into the target (an empty target
//                     is replaced by the work folder in one step), so an
//                     archive is restored whole or not at all; any failure
//                     is one line "REASON - NAME not extracted" (the disk
//                     is full, the archive is damaged, interrupted, ...).
//                     Links and other entries are never restored, nothing
//                     lands outside the target. A file that exists is
//                     asked about first: "replace NAME? [y]es, [n]o,
//                     [A]ll, [N]one: ", the answer read from standard input
//                     (at its end: None). "  Extracting: NAME" for each
//                     file once it is in place. The target is read once,
//                     however many files it holds.
//   anything else     "Bad command or file name".
// Other messages: "Required parameter missing", "Too many parameters",
// "Invalid switch - /X" (built-ins take no switches; the archivers know
// only -EX).
//
// Work folders and partial copies are named .doscmd-XXXXXX and locked by
// their maker while it lives; one whose maker was killed outright is
// removed by the next doscmd that works in that folder.
//
// Exit status: 0 done (ordinary outcomes included), 1 a wrong command line,
// 2 a file, folder or program not found, 3 a file that cannot be made,
// read or copied, or a drive not ready, 4 the disk is full, 5 the archiver
// failed. With DOSCMD_LOG naming a file, each run appends a line of its
// end time, exit status and command line to it (command_log.h). A failed
// archiver run or COPY, with standard input and output a terminal, waits
// for a key ("Press any key to continue . . .") before doscmd exits.
//
// zip and unzip are found in the absolute folders of PATH, else in
// /usr/bin; when missing: "Bad command or file name". They run with the
// default handling of every signal, with nothing to read (zip: only its
// list) and in a session of their own, so that they have no terminal to ask
// on. doscmd catches the break keys (SIGINT, SIGQUIT), SIGTERM and SIGHUP,
// passes them on to the archiver, removes its work folders and then ends
// by the same signal (SIGQUIT as exit status 131, without a core file).
// SIGPIPE is ignored: a closed output never stops a command half way.
#include <ctime>
#include <string>
#include <vector>

#include "doscmd/command_log.h"
#include "doscmd/dos_host_console.h"
#include "doscmd/dos_host_fs.h"
#include "doscmd/dos_host_log.h"
#include "doscmd/dos_host_mount.h"
#include "doscmd/dos_host_signals.h"
#include "doscmd/dos_host_spawn.h"
#include "doscmd/drive_map.h"
#include "doscmd/interpreter.h"
#include "doscmd/session.h"
#include "platform/environment.h"

int main(int argc, char** argv) {
  archset::catchEndingSignals();
  doscmd::ConsoleIo& console = archset::systemConsole();
  std::string first = argc > 1 ? argv[1] : "";
  if (first != "/C" && first != "/c") {
    console.write("Usage: doscmd /C command-line\r\n");
    return doscmd::kBadCommandLine;
  }
  std::string line;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) line += ' ';
    line += argv[i];
  }
  archset::DosHostFs& fs = archset::systemDosHostFs();
  const std::vector<std::string> environment = archset::startEnvironment();
  const doscmd::DriveMap drives =
      doscmd::DriveMap::fromEnvironment(environment, fs, archset::isMountPoint);
  doscmd::Session session{fs, archset::systemDosHostSpawn(), console, drives,
                          archset::pendingSignal};
  doscmd::runCommandLine(session, line);
  doscmd::pauseAfterFailure(session);
  const int signal = archset::pendingSignal();
  if (std::optional<std::string> log = doscmd::commandLogFile(environment)) {
    const int status = signal != 0 ? 128 + signal : session.status;
    if (!archset::appendLogLine(*log, doscmd::commandLogLine(std::time(nullptr), status, line))) {
      archset::reportLogFailure();
    }
  }
  // The command has removed its work folders; the signal ends the run.
  if (signal != 0) archset::endBySignal(signal);
  return session.status;
}
