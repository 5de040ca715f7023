/*
 * Stands in for files on disk with strings, so that archives can be written and read back without
 * a host. The input owns its bytes; the output appends to a string of the caller's, which must
 * outlive it and can be read at any point.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "zip/file_io.h"

namespace zip {

// An archive held in memory, for the format's tests.
class MemoryInput final : public InputFile {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::optional<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t count) override {
    // Comes before the subtraction below, which would wrap around for an offset past the end.
    if (offset >= bytes_.size()) return 0;
    std::size_t n = std::min<std::uint64_t>(count, bytes_.size() - offset);
    std::memcpy(into, bytes_.data() + offset, n);
    return n;
  }

 private:
  std::string bytes_;
};

class MemoryOutput final : public OutputFile {
 public:
  explicit MemoryOutput(std::string& bytes, std::size_t room = std::string::npos)
      : bytes_(bytes), room_(room) {}
  HostError write(std::string_view bytes) override {
    // A piece is taken whole or not at all: with room for 10 and 8 held, 3 more bytes fail and
    // leave the 8 as they were.
    if (bytes_.size() + bytes.size() > room_) return HostError::diskFull;
    bytes_ += bytes;
    return HostError::none;
  }
  HostError writeAt(std::uint64_t offset, std::string_view bytes) override {
    // Replaces bytes already written and no others, so the string keeps its length.
    if (offset + bytes.size() > bytes_.size()) return HostError::other;
    bytes_.replace(offset, bytes.size(), bytes);
    return HostError::none;
  }
  HostError finish(std::optional<DosStamp> stamp, bool flush) override {
    stamp_ = stamp;
    flushed_ = flush;
    return HostError::none;
  }
  std::optional<DosStamp> stamp_;
  bool flushed_ = false;

 private:
  std::string& bytes_;
  std::size_t room_;
};

}  // namespace zip
