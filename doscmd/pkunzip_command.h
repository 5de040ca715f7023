#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// PKUNZIP archive [folder]: extracts every entry of the archive into the
// folder (default: the current one), without the entries' folders,
// through Info-ZIP unzip, whole or not at all. The archive's own list of
// entries is read first: an entry that needs a password, or whose name
// this host cannot give a file as it is (a NUL, "..", two entries of one
// name), refuses the archive before unzip runs. unzip works in a work
// folder (beside an empty target on the same file system, else inside
// it), keeping control bytes in names:
//   unzip -q -^ -j -o -d WORK -- ARCHIVE
// with the variables UNZIP, UNZIPOPT, ZIPINFO and ZIPINFOOPT taken out of
// its environment, the archive's name escaped from unzip's wildcards,
// nothing to read and no terminal (it can ask nothing). Only when it has
// ended well (status 0, or 1 without a skipped entry) and made exactly
// the archive's names, byte for byte, are the regular files it made put
// into the target: a work folder beside an empty target takes its place
// in one step, otherwise each file is moved in, and when one cannot be,
// the files moved already are taken out again and those they replaced
// put back. Links, folders and anything else an archive may hold are
// never restored, and no entry can reach outside the target. A file that
// was in the target before (of the same name, or in another letter case
// when the archive holds no other spelling of it) is asked about on the
// console first ("replace NAME? [y]es, [n]o, [A]ll, [N]one: "), every
// question before anything is moved; a replaced file keeps its host name.
// Run as root, each file gets the owner and group the archive holds (when
// the host has them). The target is read once. The work folder is removed
// at the end, however the command ends. Messages: "Bad command or file
// name" (no unzip), "File not found" (no such archive), "Path not found"
// (no such folder), "REASON - NAME not extracted" when unzip failed or a
// signal came (nothing changed), "ENTRY is encrypted - NAME not
// extracted", "File creation error - FILE" for a file that cannot be
// made or put in place (and then "File creation error - NAME not
// extracted"), and for each file put in place "  Extracting: NAME", for
// each entry left out "  Skipping: NAME".
void runPkunzip(Session& session, const std::vector<Word>& args);

// An archive's file name as unzip's zipfile argument takes it literally:
// `*`, `?` and `[` bracketed, `\` doubled.
std::string escapeUnzipWildcards(std::string_view name);

}  // namespace doscmd
