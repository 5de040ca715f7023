// Any bytes read as a configuration file give seven values or end cleanly
// where the data runs out or a value grows too long; read in pieces of any
// size they give the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_reader.h"
#include "config/piece_source_for_test.h"

namespace {

std::vector<std::string> readSeven(archset::ByteSource& source) {
  archset::ConfigReader reader(source);
  std::vector<std::string> values;
  for (int slot = 1; slot <= 7; ++slot) {
    std::string value;
    // Past the end ("Input past end of file") or too long: the run would end.
    if (reader.readValue(value) != archset::ConfigReader::Outcome::value) break;
    values.push_back(std::move(value));
  }
  return values;
}

void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "config_reader_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  archset::StringByteSource whole(bytes);
  std::vector<std::string> values = readSeven(whole);

  std::size_t total = 0;
  for (const std::string& value : values) {
    total += value.size();
    check(value.find('\0') == std::string::npos, "a value holds a NUL byte");
    check(value.find('\x1A') == std::string::npos, "a value holds a byte 1Ah");
    check(value.size() <= archset::kMaxTextLength, "a value is longer than the longest text");
  }
  check(total <= size, "the values are longer than the input");

  std::size_t pieceSize = size == 0 ? 1 : 1 + data[0] % 7;
  archset::PieceSource pieces(bytes, pieceSize);
  check(readSeven(pieces) == values, "reading in pieces gives other values");
  return 0;
}
