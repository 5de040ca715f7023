/*
 * Reads back an archive's entries in two passes and stops at the first failure it meets. Small
 * entries without block records go through runInOrder: produce reads the compressed bytes, work
 * unpacks them and consume judges the result. The remaining supported entries are put aside in
 * `later` and checked one after another once the workers are finished. A bad small entry is
 * therefore reported ahead of a bad large one, even when the large one comes first in the
 * directory.
 */
#include "zip/entries_check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "zip/block_check.h"
#include "zip/ordered_pool.h"

namespace zip {
namespace {

// An entry's compressed bytes, read whole, as the file they are read from.
class Bytes final : public InputFile {
 public:
  // Keeps a reference, so the string must outlive this object; in `work` the task owns it.
  explicit Bytes(const std::string& bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::optional<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t count) override {
    // Reading at or past the end gives 0 bytes, not a failure. The test also keeps the subtraction
    // below from wrapping.
    if (offset >= bytes_.size()) return 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
    std::memcpy(into, bytes_.data() + offset, n);
    return n;
  }

 private:
  const std::string& bytes_;
};

struct Task {
  std::size_t entry = 0;
  // Points into directory.entries, which must stay in place until the workers have ended.
  const ZipEntry* record = nullptr;
  std::string bytes;
};

struct Checked {
  std::size_t entry = 0;
  ExtractResult result = ExtractResult::done;
};

// The workers need no state of their own here; this fills the third type that runInOrder asks for.
struct NoScratch {};

}  // namespace

EntriesCheck checkEntries(
    InputFile& archive, const ZipDirectory& directory, int workers,
    const std::function<std::span<const Block>(std::size_t entry)>& blocksOf,
    const std::function<std::unique_ptr<InputFile>(std::size_t entry)>& openSource,
    const std::function<bool()>& stop) {
  EntriesCheck check;
  // The entries read whole go to the workers first; the others are checked
  // after them, one at a time, each on workers of its own where it can be.
  std::vector<std::size_t> later;
  // Lives outside produce, so that each call goes on after the entry handed out last.
  std::size_t next = 0;
  auto fail = [&](std::size_t entry, ExtractResult result) {
    check.entry = entry;
    check.result = result;
    return Next::abort;
  };
  auto produce = [&](Task& task) {
    for (; next < directory.entries.size(); ++next) {
      const ZipEntry& entry = directory.entries[next];
      if (!isSupported(entry)) continue;
      if (entry.compressedSize > kCheckedWhole || !blocksOf(next).empty()) {
        later.push_back(next);
        continue;
      }
      if (stop()) return fail(next, ExtractResult::interrupted);
      std::optional<std::uint64_t> start = dataStart(archive, entry, directory.centralStart);
      if (!start) return fail(next, ExtractResult::damaged);
      task.bytes.resize(static_cast<std::size_t>(entry.compressedSize));
      // Reads may come back short, so it goes on until the buffer is full. No bytes at all means
      // that the archive ends inside the entry, which is damage; a failed read is reported as
      // unreadable instead. An empty entry skips the loop.
      for (std::size_t filled = 0; filled < task.bytes.size();) {
        std::optional<std::size_t> got =
            archive.readAt(*start + filled, task.bytes.data() + filled, task.bytes.size() - filled);
        if (!got) return fail(next, ExtractResult::unreadable);
        if (*got == 0) return fail(next, ExtractResult::damaged);
        filled += *got;
      }
      task.entry = next;
      task.record = &entry;
      // The return below skips the loop's own increment; without this line the same entry would be
      // handed out again.
      ++next;
      return Next::task;
    }
    return Next::end;
  };
  auto work = [](Task& task, NoScratch&) {
    // The string starts with the entry's data, hence the offset 0 below. The unpacked bytes are
    // dropped, as only the result counts, and `stop` is left to produce, which asks it before
    // reading each entry.
    Bytes bytes(task.bytes);
    return Checked{task.entry, extractEntry(
                                   bytes, *task.record, 0, [](std::string_view) { return true; },
                                   [] { return false; })};
  };
  auto consume = [&](Checked&& checked) {
    if (checked.result == ExtractResult::done) return true;
    check.entry = checked.entry;
    check.result = checked.result;
    return false;
  };
  // When the run ends early, fail or consume has already put the entry and its result into
  // `check`.
  if (!runInOrder<Task, Checked, NoScratch>(workers, blockWindow(workers), produce, work, consume))
    return check;
  for (std::size_t index : later) {
    if (stop()) return {ExtractResult::interrupted, index};
    const ZipEntry& entry = directory.entries[index];
    std::optional<std::uint64_t> start = dataStart(archive, entry, directory.centralStart);
    if (!start) return {ExtractResult::damaged, index};
    std::span<const Block> blocks = blocksOf(index);
    std::unique_ptr<InputFile> source = blocks.empty() ? nullptr : openSource(index);
    ExtractResult result =
        source ? checkEntry(archive, entry, *start, blocks, *source, workers, stop)
               : extractEntry(
                     archive, entry, *start, [](std::string_view) { return true; }, stop);
    if (result != ExtractResult::done) return {result, index};
  }
  return check;
}

}  // namespace zip
