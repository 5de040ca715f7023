// Fuzzes the command line splitter, the path mapping and the commands on
// an in-memory host. The first byte picks the setting (current folder on
// drive C:, or in no mapped drive); the rest is the command line. Checked:
// no crash, every parsed path's names stay within its drive, and every path
// any command hands to the host lies inside a drive's folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/command_line.h"
#include "doscmd/dos_path.h"
#include "doscmd/fake_host.h"
#include "platform/dos_pattern.h"

namespace {

void check(bool condition, const char* what, std::string_view detail) {
  if (condition) return;
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// path is root itself or below it, and no name on the way is empty, "."
// or "..".
bool isInside(std::string_view root, std::string_view path) {
  if (path == root) return true;
  if (!path.starts_with(root) || path.size() <= root.size()) return false;
  std::string_view rest = path.substr(root.size());
  if (root.back() != '/') {
    if (rest[0] != '/') return false;
    rest.remove_prefix(1);
  }
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    if (name.empty() || name == "." || name == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

bool insideAny(const std::vector<std::string>& roots, std::string_view path) {
  for (const std::string& root : roots) {
    if (isInside(root, path)) return true;
  }
  return false;
}

void checkParsedPaths(const doscmd::DriveMap& drives, const std::vector<doscmd::Word>& words) {
  for (const doscmd::Word& word : words) {
    doscmd::ParsedPath parsed = doscmd::parseDosPath(drives, word.text);
    if (parsed.problem != doscmd::PathProblem::none) continue;
    const doscmd::DosPath& path = parsed.path;
    for (std::size_t i = 0; i < path.names.size(); ++i) {
      const std::string& name = path.names[i];
      check(!name.empty() && name != "." && name != ".." &&
                name.find_first_of(std::string_view("/:\0", 3)) == std::string::npos,
            "bad name", word.text);
      check(i + 1 == path.names.size() || !archset::hasWildcards(name), "inner wildcard",
            word.text);
    }
    check(isInside(path.drive->root, doscmd::joinHostPath(path.drive->root, path.names)),
          "path leaves its drive", word.text);
    archset::matchesDosPattern(word.text, "NAME.EXT");
    archset::matchesDosPattern("*.*", word.text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  const bool outsideDrives = (data[0] & 1) != 0;
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);

  doscmd::testing::FakeHost host;
  host.fs.addFile("/a/BBSMSG.ZIP",
                  doscmd::testing::zipArchiveOf({{"GENERAL.MSG", "new"}, {"evil", "bad"}}));
  host.fs.addFile("/a/OLD.ZIP");
  host.fs.addFile("/c/RG/archset", "program", true);
  host.fs.addFile("/c/RG/rgarch.cfg", "cfg");
  host.fs.addFile("/c/RG/MSGS/GENERAL.MSG", "msg");
  host.fs.addFolder("/c/RG/DATA");
  host.fs.addOther("/c/RG/LINK");
  host.fs.addFile("/home/user/NOTES.TXT", "notes");
  host.fs.addFile("/etc/passwd", "secret");
  host.fs.cwd = outsideDrives ? "/home/user" : "/c/RG";
  std::vector<std::string> roots = {"/a", "/c"};
  if (outsideDrives) roots.push_back("/home/user");

  host.fs.onPath = [&](const std::string& path) {
    check(insideAny(roots, path), "host path outside the drives", path);
  };
  host.console.answers = {"y", "A"};

  const std::string text(line);
  doscmd::DriveMap drives = doscmd::DriveMap::fromEnvironment(host.environment, host.fs);
  checkParsedPaths(drives, doscmd::splitCommandLine(text));
  host.run(text);
  check(host.fs.content("/etc/passwd") == "secret", "outside file changed", text);
  return 0;
}
