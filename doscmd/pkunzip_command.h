#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/session.h"

namespace doscmd {

// PKUNZIP archive [folder]: extracts every entry of the archive into the
// folder (default: the current one), without the entries' folders,
// through Info-ZIP unzip. unzip works in a private folder made inside the
// target:
//   unzip -q -j -o -d WORK -- ARCHIVE
// with the variables UNZIP, UNZIPOPT, ZIPINFO and ZIPINFOOPT taken out of
// its environment and the archive's name escaped from unzip's wildcards.
// Then only the regular files it made are moved into the target: links,
// folders and anything else an archive may hold are never restored, and no
// entry can reach outside the target. A file that exists in the target (in
// any letter case) is asked about on the console first ("replace NAME?
// [y]es, [n]o, [A]ll, [N]one: "); a replaced file keeps its host name. The
// private folder is removed at the end. Messages: "Bad command or file
// name" (no unzip), "File not found" (no such archive), "Path not found"
// (no such folder), "File creation error" (no private folder could be
// made, or a file cannot be put in place), and for each file moved
// "  Extracting: NAME", for each entry left out "  Skipping: NAME".
void runPkunzip(Session& session, const std::vector<Word>& args);

// An archive's file name as unzip's zipfile argument takes it literally:
// `*`, `?` and `[` bracketed, `\` doubled.
std::string escapeUnzipWildcards(std::string_view name);

}  // namespace doscmd
