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
  std::uint64_t prefix = 0;        // bytes before the archive (a self-extractor)
};

// Reads the central directory of a ZIP archive (ZIP64 or not; with or
// without a comment) and checks every entry's local record against it,
// before anything is unpacked. Allowed, as other readers allow them:
// bytes after the end record (padding), bytes before the archive (all
// offsets then shift by as many), a recorded directory size that is wrong
// when the records themselves are whole. Damaged:
// - no end record; counts that disagree; more than one disk;
// - records that run outside the file or share bytes (one local record
//   named twice, an entry inside another's data);
// - a ZIP64 end record used where the classic fields do not defer to it
//   (all ones) and disagree; a classic field that defers to a ZIP64 end
//   record which is not just before its locator (a locator elsewhere is
//   not followed);
// - a local header whose name, method, encryption, data-descriptor or
//   UTF-8 flag, CRC or sizes differ from the central record's (CRC and
//   sizes may be 0 there when a data descriptor is flagged, and that
//   descriptor, after the data, must then say what the central record
//   says).
// - a name flagged UTF-8 that is not, or a Unicode Path field for the
//   entry's name whose name is not.
// unreadable: the host failed.
ZipDirectory readDirectory(InputFile& archive);

// Whether an entry can be extracted at all: neither encrypted nor packed
// by a method other than Stored and Deflate.
bool isSupported(const ZipEntry& entry);

// Where the entry's data begins, after its local header, which must be
// there, name the same entry and leave room for the data before
// `dataEnd`; nullopt otherwise. For an entry of readDirectory's this is
// its dataOffset, which readDirectory has checked already.
std::optional<std::uint64_t> dataStart(InputFile& archive, const ZipEntry& entry,
                                       std::uint64_t dataEnd);

enum class ExtractResult { done, damaged, unreadable, writeFailed, interrupted };

// Unpacks a supported entry whose data begins at `start`, giving its bytes
// in pieces to `out`, and checks that they are exactly the entry's size
// and CRC: damaged otherwise (the pieces given so far are then not the
// entry). The size is a limit: data that would unpack to more is damaged
// as soon as it does, and no byte past the size reaches `out`. writeFailed when `out` says false;
// `stop` is asked between pieces.
ExtractResult extractEntry(InputFile& archive, const ZipEntry& entry, std::uint64_t start,
                           const std::function<bool(std::string_view)>& out,
                           const std::function<bool()>& stop);

}  // namespace zip
