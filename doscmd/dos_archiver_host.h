#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archivers/archiver_host.h"
#include "archivers/dos_args.h"
#include "doscmd/command_line.h"
#include "doscmd/session.h"
#include "doscmd/work_folder.h"

namespace doscmd {

// The archivers' files on this host: DOS paths, as the command line gave
// them, found on the session's drives by the interpreter's own rules (the
// drive map, a name in another letter case matched as findEntry matches
// it, no symbolic link followed, no path out of its drive); a listed name
// that no DOS path can hold (a backslash in it) is found under the path
// joinPath makes of it. Work entries of
// the interpreter are not listed. A temporary file is made in a private
// work folder inside the folder it is asked for (one for each folder, for
// as long as the object lives; it goes with everything left in it), under
// a name from a counter, with the permissions any new file gets; only the
// object itself can name it. An ending signal that has arrived is the
// user's request to stop.
class DosArchiverFiles final : public archivers::ArchiverFiles {
 public:
  explicit DosArchiverFiles(Session& session) : session_(session) {}

  std::optional<std::vector<archivers::FolderEntry>> list(const std::string& folder) override;
  bool isFolder(const std::string& path) override;
  bool sameFile(const std::string& a, const std::string& b) override;
  std::unique_ptr<archivers::InputFile> openInput(const std::string& path,
                                                  archivers::HostError& error) override;
  std::unique_ptr<archivers::OutputFile> createTemporary(const std::string& folder,
                                                         std::string& path,
                                                         archivers::HostError& error) override;
  archivers::HostError move(const std::string& from, const std::string& to, bool replace) override;
  void remove(const std::string& path) override;
  bool interrupted() override;
  int workers() override;

  // The host folder of a DOS folder path; nullopt when it names none.
  std::optional<std::string> hostFolder(const std::string& path);
  // The host path of a DOS file path (the entry it matches, else its own
  // last name in the folder that holds it), or of a temporary file.
  std::optional<std::string> hostPath(const std::string& path);

 private:
  Session& session_;
  std::map<std::string, std::unique_ptr<WorkFolder>> work_;  // by host folder
  std::map<std::string, std::string> temporaries_;           // name given -> host path
  std::map<std::string, std::string> oddNames_;              // path listed -> host path
  int made_ = 0;
};

// The archivers' console on this host: the session's, its lines kept and
// written together as the interpreter's listings are.
class DosArchiverConsole final : public archivers::ArchiverConsole {
 public:
  explicit DosArchiverConsole(Session& session) : session_(session) {}
  ~DosArchiverConsole() override { session_.flush(); }
  void write(std::string_view bytes) override { session_.writeLater(bytes); }
  std::optional<std::string> readLine() override {
    session_.flush();
    return session_.console.readLine();
  }

 private:
  Session& session_;
};

// One of the archivers (archivers::runPkzip, runPkunzip), run in this
// process on the session's drives and console, the words its arguments.
// Its exit status is the session's when none is set yet. A word that names
// a drive that is not mapped is "Invalid drive specification" first, as
// for the interpreter's own commands, and the archiver does not run.
using Archiver = int (*)(archivers::ArchiverFiles&, archivers::ArchiverConsole&,
                         const std::vector<archivers::Argument>&);
void runArchiver(Session& session, Archiver archiver, const std::vector<Word>& args);

// The errno-like failure of the interpreter's host in the archivers' words.
archivers::HostError archiverErrorOf(archset::HostResult result);

}  // namespace doscmd
