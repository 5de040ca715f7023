#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/block_deflate.h"
#include "zip/file_io.h"
#include "zip/zip_format.h"

namespace zip {

// Writes a ZIP archive to a new file, one entry after another, then its
// central directory. Files are deflated at the highest level, or stored
// when that does not make them smaller; ZIP64 records are written where a
// size, an offset or the number of entries does not fit the old fields
// (65,535 entries or more, 4 GiB or more), and only there.
class ZipWriter {
 public:
  enum class Result { done, readFailed, writeFailed, interrupted };

  // A file this large or larger gets ZIP64 sizes in its local header,
  // so that they fit there whatever its deflated size turns out to be.
  static constexpr std::uint64_t kLocalZip64From = 0xffffffffu - (1u << 24);

  // `stop` is asked between pieces of a file whether to stop.
  ZipWriter(OutputFile& out, std::function<bool()> stop,
            std::uint64_t localZip64From = kLocalZip64From);

  // Adds what `in` holds under `name` (as the archive keeps it; marked
  // UTF-8 when it is UTF-8 and not plain ASCII, unmarked when it is not
  // UTF-8 at all). The DOS words are its time; a UTC
  // time (from 1970 to 2106) is written as a UT extra field too; a
  // read-only file gets the DOS read-only attribute. writeFailed leaves
  // error() set.
  Result addFile(std::string_view name, const FileDetails& stamp, InputFile& in);
  Result addFile(std::string_view name, DosStamp stamp, InputFile& in);

  // A file for addFiles: what addFile takes (no file: one the caller could
  // not open, to be left out in its turn), and the caller's tag for it.
  struct FileToAdd {
    std::string name;
    FileDetails details;
    std::unique_ptr<InputFile> in;
    std::size_t tag = 0;
  };
  // What addFiles tells of each file, in the order `next` gave them.
  enum class Event {
    writing,  // its entry goes out now
    written,  // and is in the archive
    leftOut,  // it is not: no file, or one that could not be read (after
              // `writing`, when that failed half way)
  };

  // Adds the files that `next` gives until it gives none, each as addFile
  // adds it and in that order, to the same bytes: small files are read on
  // the calling thread and deflated on the workers, a few at a time, and a
  // large one in blocks. `told` hears of each file in that order, on the
  // calling thread, whatever the number of workers, so that what a caller
  // says of the files is the same on any number. A write failure or a
  // stop ends the run at once, the files after it told nothing:
  // writeFailed (error() says why) or interrupted. `next` is called on the
  // calling thread, at most a few files ahead of the one written.
  Result addFiles(const std::function<std::optional<FileToAdd>()>& next,
                  const std::function<void(std::size_t tag, Event)>& told);

  // Copies an entry of another archive as it is, compressed, from
  // `dataStart` in `from`, with its UTC time and its Unicode Path name.
  Result copyEntry(const ZipEntry& entry, InputFile& from, std::uint64_t dataStart);

  // Writes the central directory and the end records.
  HostError finish();

  // The threads that deflate a large file's blocks (block_deflate.h): 1
  // until set. The archive's bytes are the same whatever their number.
  void setWorkers(int workers) { workers_ = workers; }

  HostError error() const { return error_; }
  const std::vector<ZipEntry>& entries() const { return entries_; }
  // Where the blocks of the entry entries()[i] lie, for its read-back
  // (block_check.h); none for an entry deflated whole, stored or copied.
  const std::vector<Block>& blocks(std::size_t i) const { return blocks_[i]; }

 private:
  bool put(std::string_view bytes);
  std::string localHeader(const ZipEntry& entry, bool zip64) const;
  ZipEntry entryFor(std::string_view name, const FileDetails& details);
  Result readWhole(InputFile& in, std::string& data);
  static void pack(ZipEntry& entry, std::string& data);
  bool putSmall(ZipEntry& entry, std::string_view data);
  Result addLarge(ZipEntry& entry, InputFile& in, std::vector<Block>& blocks);

  OutputFile& out_;
  std::function<bool()> stop_;
  std::uint64_t localZip64From_;
  std::uint64_t written_ = 0;
  HostError error_ = HostError::none;
  int workers_ = 1;
  std::vector<ZipEntry> entries_;
  std::vector<std::vector<Block>> blocks_;  // beside entries_
};

// Deflates `bytes` raw (no zlib header), at the highest level.
std::string deflateAll(std::string_view bytes);

}  // namespace zip
