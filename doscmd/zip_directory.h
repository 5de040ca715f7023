#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace doscmd {

// One entry of a ZIP archive's central directory, as stored.
struct ZipEntry {
  std::string name;        // its bytes, folders included ("DIR/NAME")
  bool encrypted = false;  // flag bit 0: it needs a password
  // The Unix owner and group that Info-ZIP stores (extra field "ux", or
  // the older "UX" in its long form); absent when the archive holds none.
  std::optional<std::uint32_t> uid;
  std::optional<std::uint32_t> gid;

  // A folder entry: its name ends with "/".
  bool isFolder() const { return !name.empty() && name.back() == '/'; }
  // The name without the folders it lies in.
  std::string lastName() const;
};

// Reads `size` bytes at `offset` of the archive; nullopt when they cannot be
// read (the file ends earlier, a read error).
using ArchiveReader =
    std::function<std::optional<std::string>(std::uint64_t offset, std::size_t size)>;

// The entries of the archive whose length is `archiveSize`, in the order of
// its central directory (found from its end record, ZIP64 included).
// nullopt when the archive is not a ZIP archive or its directory is damaged
// or cut short: the directory must hold as many entries as the end record
// says, each whole.
std::optional<std::vector<ZipEntry>> readZipDirectory(std::uint64_t archiveSize,
                                                      const ArchiveReader& read);

}  // namespace doscmd
