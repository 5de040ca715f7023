/*
 * Joins and splits paths by their text alone, without asking the host whether anything exists.
 */
#include "archivers/archiver_host.h"

namespace archivers {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // No backslash follows a colon: "C:" and "X" give "C:X", in the drive's current folder, where
  // "C:\X" would be in its root. An empty folder adds nothing either.
  if (!path.empty() && !isSeparator(path.back()) && path.back() != ':') path += '\\';
  path += name;
  return path;
}

std::pair<std::string, std::string> splitPath(std::string_view path) {
  std::size_t last = path.find_last_of("\\/");
  if (last == std::string_view::npos) {
    if (path.size() >= 2 && path[1] == ':') {
      return {std::string(path.substr(0, 2)), std::string(path.substr(2))};
    }
    return {"", std::string(path)};
  }
  std::string_view folder = path.substr(0, last);
  // The root keeps its separator: "\" and "C:\" name it, "" and "C:" do not.
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder = path.substr(0, last + 1);
  return {std::string(folder), std::string(path.substr(last + 1))};
}

}  // namespace archivers
