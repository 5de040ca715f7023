#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

#include "zip/block_deflate.h"
#include "zip/file_io.h"
#include "zip/zip_reader.h"

namespace zip {

// How the check of an archive's entries ended: done, or the result of an
// entry that did not check out, and which one (its place in the
// directory).
struct EntriesCheck {
  ExtractResult result = ExtractResult::done;
  std::size_t entry = 0;
};

// Reads back every supported entry of `directory` (read from `archive`),
// each as extractEntry checks it, on `workers` threads (below 2: on the
// calling thread), whatever their number and sizes:
// - an entry of up to kCheckedWhole compressed bytes is read on the calling
//   thread and unpacked on a worker, at most blockWindow(workers) of them at
//   a time;
// - an entry written in blocks (blocksOf gives its records) is checked
//   through checkEntry, with the file it was deflated from (openSource
//   gives it; nullptr when it cannot be opened: the entry is then unpacked
//   in one piece);
// - any other is unpacked in one piece on the calling thread.
// An entry without its local header is damaged. `stop` is asked between
// entries and blocks. Every worker has ended when this returns.
EntriesCheck checkEntries(
    InputFile& archive, const ZipDirectory& directory, int workers,
    const std::function<std::span<const Block>(std::size_t entry)>& blocksOf,
    const std::function<std::unique_ptr<InputFile>(std::size_t entry)>& openSource,
    const std::function<bool()>& stop);

// The largest entry read whole before it is unpacked on a worker.
inline constexpr std::uint64_t kCheckedWhole = 1 << 20;

}  // namespace zip
