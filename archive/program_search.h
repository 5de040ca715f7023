#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archive/environment_entry.h"

namespace archset {

class ProgramFiles;

// The folders of a PATH value in its order, as cmd.exe reads them: pieces
// separated by ';', a ';' between double quotes part of its piece, the
// quotes removed, empty pieces left out.
std::vector<std::string> pathFolders(std::string_view path);

// The paths at which the command interpreter looks for the program file
// name (a file name alone: "PKZIP.EXE"), in its order: the name itself in
// the current folder, then the name in each folder of the PATH entry of
// environment (a '\' put between them unless the folder ends with one).
std::vector<std::string> programCandidates(std::string_view name,
                                           const std::vector<std::string>& environment,
                                           NameCase names = hostNameCase());

// Whether the interpreter finds name: one of its candidates is a file.
bool programFound(std::string_view name, const std::vector<std::string>& environment,
                  ProgramFiles& files, NameCase names = hostNameCase());

}  // namespace archset
