#include "archivers/archiver_host.h"

namespace archivers {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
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

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace archivers
