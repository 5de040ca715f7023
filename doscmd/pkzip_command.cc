/*
 * Hands archivers::runPkzip to runArchiver together with the session and the words, both passed on
 * unchanged.
 */
#include "doscmd/pkzip_command.h"

#include "archivers/pkzip_run.h"
#include "doscmd/dos_archiver_host.h"

namespace doscmd {

void runPkzip(Session& session, const std::vector<Word>& args) {
  runArchiver(session, archivers::runPkzip, args);
}

}  // namespace doscmd
