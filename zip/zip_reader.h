#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/file_io.h"
#include "zip/zip_format.h"

namespace zip {

// An archive's central directory, read from the end of the file.
struct ZipDirectory {
  enum class Problem { none, damaged, unreadable };
  Problem problem = Problem::none;
  std::vector<ZipEntry> entries;
  std::uint64_t centralStart = 0;  // where the entries' data ends
};

// Reads the central directory of a ZIP archive (ZIP64 or not; with or
// without a comment). damaged: no end record, records that run outside the
// file or overlap, counts that disagree. unreadable: the host failed.
ZipDirectory readDirectory(InputFile& archive);

// Whether an entry can be extracted at all: neither encrypted nor packed
// by a method other than Stored and Deflate.
bool isSupported(const ZipEntry& entry);

// Where the entry's data begins, after its local header, which must be
// there, name the same entry and leave room for the data before
// `dataEnd`; nullopt otherwise.
std::optional<std::uint64_t> dataStart(InputFile& archive, const ZipEntry& entry,
                                       std::uint64_t dataEnd);

enum class ExtractResult { done, damaged, unreadable, writeFailed, interrupted };

// Unpacks a supported entry whose data begins at `start`, giving its bytes
// in pieces to `out`, and checks that they are exactly the entry's size
// and CRC: damaged otherwise (the pieces given so far are then not the
// entry). writeFailed when `out` says false; `stop` is asked between
// pieces.
ExtractResult extractEntry(InputFile& archive, const ZipEntry& entry, std::uint64_t start,
                           const std::function<bool(std::string_view)>& out,
                           const std::function<bool()>& stop);

}  // namespace zip
