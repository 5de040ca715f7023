/*
 * Works out where the interpreter would look for a program and asks ProgramFiles about each place
 * in turn. PATH is split into folders, the folders become full candidate paths, and the first that
 * is a file settles the search.
 */
#include "archive/program_search.h"

#include "platform/program_files.h"

namespace archset {

std::vector<std::string> pathFolders(std::string_view path) {
  std::vector<std::string> folders;
  std::string folder;
  bool quoted = false;
  for (const char c : path) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      if (!folder.empty()) folders.push_back(std::move(folder));
      // A moved-from string has no specified content, so it is cleared before the next piece.
      folder.clear();
    } else {
      folder.push_back(c);
    }
  }
  if (!folder.empty()) folders.push_back(std::move(folder));
  return folders;
}

std::vector<std::string> programCandidates(std::string_view name,
                                           const std::vector<std::string>& environment,
                                           NameCase names) {
  std::vector<std::string> candidates{std::string(name)};
  if (auto path = environmentValue(environment, "PATH", names)) {
    for (std::string& folder : pathFolders(*path)) {
      // back() needs a folder that is not empty, which pathFolders ensures by dropping empty
      // pieces.
      if (folder.back() != '\\' && folder.back() != '/') folder.push_back('\\');
      candidates.push_back(folder.append(name));
    }
  }
  return candidates;
}

bool programFound(std::string_view name, const std::vector<std::string>& environment,
                  ProgramFiles& files, NameCase names) {
  for (const std::string& candidate : programCandidates(name, environment, names)) {
    if (files.isFile(candidate)) return true;
  }
  return false;
}

}  // namespace archset
