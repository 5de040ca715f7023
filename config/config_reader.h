#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace archset {

// The bytes of a configuration file, front to back, in pieces of any size.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The next bytes; empty at the end of the data, after which it is not
  // asked again. The view stays valid until the next call.
  virtual std::string_view next() = 0;
};

// All the bytes at once.
class StringByteSource final : public ByteSource {
 public:
  explicit StringByteSource(std::string_view bytes) : bytes_(bytes) {}
  std::string_view next() override { return std::exchange(bytes_, {}); }

 private:
  std::string_view bytes_;
};

// Reads the configuration file's values one field after another, each from
// where the one before stopped:
//  - NUL bytes are dropped wherever they occur; a byte 1Ah ends the data.
//  - Spaces before a field are skipped.
//  - A field that begins with a double quote runs to the next double quote
//    (or the end of the data) and holds every byte between them. After it,
//    spaces are skipped, then a comma, or a CR with an LF directly after
//    it, is consumed; any other byte starts the next field.
//  - Any other field runs to the first comma, the first CR or the end of
//    the data; the comma, or the CR with an LF directly after it, is
//    consumed. Line feeds in it are dropped, and so is a CR directly after a
//    dropped line feed. Its value is the field without leading spaces and
//    tabs and without trailing spaces; when what is left after the leading
//    ones begins with a double quote, the value is the text after that
//    quote up to the next one or the end of the field.
// A value may be of any length; it is never longer than the bytes read.
class ConfigReader {
 public:
  explicit ConfigReader(ByteSource& source) : source_(source) {}

  // The next value; nullopt when the data ends before a field begins.
  std::optional<std::string> readValue();

 private:
  static constexpr int kEnd = -1;

  int peek();  // the next byte of the data (NULs skipped), or kEnd
  void advance() { ++position_; }
  void skipSpaces();
  void consumeLineEnd();  // a CR, and an LF directly after it
  std::string quotedField();
  std::string unquotedField();

  ByteSource& source_;
  std::string_view piece_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

}  // namespace archset
