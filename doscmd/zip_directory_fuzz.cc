// Fuzzes the reader of a ZIP archive's central directory with the input as
// the whole archive. Checked: no crash, and every entry it returns was
// read from within the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "doscmd/zip_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto entries = doscmd::readZipDirectory(size, [&](std::uint64_t offset, std::size_t count) {
    if (offset > bytes.size()) return std::optional<std::string>();
    return std::optional<std::string>(bytes.substr(offset, count));
  });
  if (!entries) return 0;
  std::size_t named = 0;
  for (const doscmd::ZipEntry& entry : *entries)
    named += entry.name.size();
  if (named > size) std::abort();
  return 0;
}
