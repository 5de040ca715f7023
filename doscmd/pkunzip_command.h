#pragma once

#include <string>
#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// PKUNZIP archive [folder]: extracts every entry of the archive into the
// folder (default: the current one), without the entries' folders, in
// this process (the archivers' ZIP reader), whole or not at all. The
// archive's own list of entries is read first: an entry that needs a
// password or a method this host lacks, or whose name this host cannot
// give a file as it is (a NUL, "..", two entries of one name), refuses
// the archive before anything is extracted. Names are the archive's
// exactly: flagged UTF-8 or made on a Unix host, as they are; otherwise
// code page 437, as the DOS archivers wrote them, given in UTF-8. Every
// file is extracted and checked (its size and CRC) in a work folder
// (beside an empty target on the same file system, else inside it), with
// the permissions a Unix host's archive keeps (never set-id bits; else
// those any new file gets), read-only when the archive says so, and the
// exact time the archive keeps (else its DOS time, read as local time at
// that date). Only then are the files put into the target: a work folder
// beside an empty target takes its place in one step, otherwise each file
// is moved in, and when one cannot be, the files moved already are taken
// out again and those they replaced put back. Links, folders and anything
// else an archive may hold are never restored, and no entry can reach
// outside the target. A file that was in the target before (of the same
// name, or in another letter case when the archive holds no other
// spelling of it) is asked about on the console first ("replace NAME?
// [y]es, [n]o, [A]ll, [N]one: "), every question before anything is
// moved; a replaced file keeps its host name. Run as root, each file gets
// the owner and group the archive holds (when the host has them). The
// target is read once. The work folder is removed at the end, however the
// command ends. Messages: "File not found" (no such archive), "Path not
// found" (no such folder), "REASON - NAME not extracted" when the archive
// cannot be read or extracted whole, or a signal came (nothing changed),
// "ENTRY is encrypted - NAME not extracted", "  Cannot be extracted:
// ENTRY" before "Archive has entries that cannot be extracted - NAME not
// extracted", "File creation error - FILE" for a file that cannot be made
// or put in place (and then "File creation error - NAME not extracted"),
// and for each file put in place "  Extracting: NAME", for each entry left
// out "  Skipping: NAME".
void runPkunzip(Session& session, const std::vector<Word>& args);

}  // namespace doscmd
