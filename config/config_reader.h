#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lifecycle/text_length.h"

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
//  - A byte 1Ah ends the data. A NUL byte is never stored in a value, but
//    it is a byte of the field like any other: it ends the spaces before a
//    field, makes the field unquoted, and is "any other byte" after a
//    closing quote or between a line feed and a CR.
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
// Only the value being read is held: bytes that are not part of it (spaces
// that turn out to be trailing, the rest of a field after its closing
// quote) are counted or passed over, never kept.
class ConfigReader {
 public:
  enum class Outcome {
    value,    // a value was read
    pastEnd,  // the data ended before a field began
    tooLong,  // the value would be longer than maxLength; the reader is done
  };

  explicit ConfigReader(ByteSource& source, std::size_t maxLength = kMaxTextLength)
      : source_(source), maxLength_(maxLength) {}

  // Reads the next field's value into value (emptied first).
  Outcome readValue(std::string& value);

 private:
  static constexpr int kEnd = -1;

  int peek();  // the next byte of the data, or kEnd
  void advance() { ++position_; }
  void skipSpaces();
  void consumeLineEnd();  // a CR, and an LF directly after it
  bool store(std::string& value, int byte);  // false: the value would be too long
  Outcome quotedField(std::string& value);
  Outcome unquotedField(std::string& value);

  ByteSource& source_;
  std::size_t maxLength_;
  std::string_view piece_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

}  // namespace archset
