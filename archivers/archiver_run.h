#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archivers/archiver_host.h"
#include "archivers/archiver_messages.h"
#include "archivers/dos_args.h"

namespace archivers {

// What both archivers share while they run: the host, the messages and
// the exit status.
class ArchiverRun {
 public:
  ArchiverRun(ArchiverFiles& files, ArchiverConsole& console) : files(files), console(console) {}

  ArchiverFiles& files;
  ArchiverConsole& console;
  int status = kDone;

  // A line on the console.
  void say(std::string_view line);
  // A line, and the status, when none is set yet.
  void fail(int code, std::string_view line);

  // The archive named by an argument: ".ZIP" added to a last name without
  // a dot. nullopt once a message is shown: "Path not found" (no folder
  // holds it), `unusable` (wildcards, a folder).
  struct Archive {
    std::string folder, name, path;
    bool exists = false;
  };
  std::optional<Archive> locateArchive(const Argument& argument, std::string_view unusable);

  // The arguments after the leading options, each of which must be among
  // `known` (ignoring case): "Invalid switch - -X" and nullopt otherwise.
  // `given`, if set, receives the options found, in upper case.
  std::optional<std::vector<Argument>> takeOptions(const std::vector<Argument>& arguments,
                                                   const std::vector<std::string_view>& known,
                                                   std::vector<std::string>* given = nullptr);
};

// The message for a file that cannot be opened: in use, too many open, or
// denied.
std::string_view openFailure(HostError error);

// The message for a failed write of the host: disk full (a file-size limit
// too), too many open files, or not made; and its status.
std::string_view writeFailure(HostError error);
int writeFailureStatus(HostError error);

}  // namespace archivers
