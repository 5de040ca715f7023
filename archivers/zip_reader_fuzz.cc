// Fuzzes the ZIP reader and PKUNZIP on an archive of any bytes, in
// memory. Checked: no crash; an entry extracted whole has its size; and
// PKUNZIP puts only plain last names into the target, and nothing beside
// it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zip/entry_name.h"
#include "archivers/memory_host_for_test.h"
#include "archivers/pkunzip_run.h"
#include "zip/zip_reader.h"

namespace {

void check(bool condition, const char* what, std::string_view detail) {
  if (condition) return;
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Larger entries are not unpacked: their declared size is not worth the
// time.
constexpr std::uint64_t kLargest = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace archivers;
  using zip::EntryTarget;
  using zip::ExtractResult;
  using zip::ZipDirectory;
  using zip::ZipEntry;
  using zip::dataStart;
  using zip::extractEntry;
  using zip::isSupported;
  using zip::readDirectory;
  using zip::targetOf;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  MemoryInput in(bytes);
  ZipDirectory directory = readDirectory(in);
  bool small = true;
  for (const ZipEntry& entry : directory.entries) {
    EntryTarget target = targetOf(entry.name);
    if (target.kind == EntryTarget::Kind::file) {
      check(target.name.find_first_of("/\\:") == std::string::npos && target.name != ".." &&
                !target.name.empty(),
            "unsafe name kept", target.name);
    }
    if (entry.size > kLargest) {
      small = false;
      continue;
    }
    std::optional<std::uint64_t> start = dataStart(in, entry, directory.centralStart);
    if (!start || !isSupported(entry)) continue;
    std::uint64_t got = 0;
    ExtractResult result = extractEntry(
        in, entry, *start,
        [&](std::string_view piece) {
          got += piece.size();
          return true;
        },
        [] { return false; });
    if (result == ExtractResult::done) check(got == entry.size, "size", entry.name);
  }
  if (!small) return 0;

  MemoryFiles files;
  files.folders["C:\\"].files["A.ZIP"] = MemoryFiles::File{bytes, {}};
  files.folders["C:\\T"];
  files.folders["C:\\T"].files["OLD.TXT"] = MemoryFiles::File{"old", {}};
  ScriptedConsole console;
  console.answers = {"y", "n", "A"};
  int status = runPkunzip(files, console, {{"C:\\A.ZIP", false}, {"C:\\T", false}});
  check(files.folders.size() == 3, "a folder made", "");
  check(files.folders["C:\\"].files.size() == 1, "a file beside the target", "");
  for (const auto& [name, file] : files.folders["C:\\T"].files) {
    check(targetOf(name).kind == EntryTarget::Kind::file && targetOf(name).name == name,
          "a name that is no plain file name", name);
    check(!name.ends_with(".$$$"), "a temporary file left", name);
  }
  if (status != 0) {
    check(files.folders["C:\\T"].files.size() == 1, "a failed extraction left files", "");
  }
  return 0;
}
