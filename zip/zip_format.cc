/*
 * Turns ZIP fields into bytes and back, and works out what an entry's raw fields say about its
 * file. The wider put and get functions are built on the 16-bit ones, which alone fix the byte
 * order, whatever the host's own is. The ZipEntry methods change nothing: they combine the host in
 * madeBy with the mode and attribute bits, and isReadOnly and utf8Name rest on the Unix checks.
 */
#include "zip/zip_format.h"

#include <zlib.h>

#include <algorithm>

#include "platform/cp437.h"

namespace zip {

// Low byte first: 0x1234 is appended as 34 12.
void put16(std::string& to, std::uint16_t value) {
  to += static_cast<char>(value & 0xff);
  to += static_cast<char>(value >> 8);
}

void put32(std::string& to, std::uint32_t value) {
  put16(to, static_cast<std::uint16_t>(value & 0xffff));
  put16(to, static_cast<std::uint16_t>(value >> 16));
}

void put64(std::string& to, std::uint64_t value) {
  put32(to, static_cast<std::uint32_t>(value & kMax32));
  put32(to, static_cast<std::uint32_t>(value >> 32));
}

std::uint16_t get16(std::string_view bytes, std::size_t at) {
  // Without the casts a byte from 0x80 on could be negative as a char, and its sign would fill the
  // higher bits.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t get32(std::string_view bytes, std::size_t at) {
  return get16(bytes, at) | (static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16);
}

std::uint64_t get64(std::string_view bytes, std::size_t at) {
  return get32(bytes, at) | (static_cast<std::uint64_t>(get32(bytes, at + 4)) << 32);
}

std::uint32_t crc32Of(std::uint32_t crc, std::string_view bytes) {
  uLong value = crc;
  while (!bytes.empty()) {
    // zlib takes the length as a uInt, so longer input goes in by pieces of 1 GiB, each continuing
    // the CRC of the last.
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 1 << 30);
    value = ::crc32(value, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
    bytes.remove_prefix(piece);
  }
  return static_cast<std::uint32_t>(value);
}

bool isUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length;
    char32_t point;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if ((lead & 0xe0) == 0xc0) {
      length = 2;
      point = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3;
      point = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
      length = 4;
      point = lead & 0x07;
    } else {
      return false;
    }
    // Refuses a sequence cut off by the end, and keeps the loop below from reading past it.
    if (bytes.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xc0) != 0x80) return false;
      point = (point << 6) | (next & 0x3f);
    }
    // The least code point that needs each length, indexed by that length. C0 80 decodes to 0,
    // which is below the 0x80 for two bytes, so it is refused as overlong.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
      return false;
    }
    at += length;
  }
  return true;
}

}  // namespace zip

namespace zip {

namespace {

constexpr int kUnix = 3, kMacOsX = 19;

}  // namespace

bool ZipEntry::isLink() const {
  // The upper 16 bits hold the Unix mode; 0170000 masks its file type, and 0120000 is a symbolic
  // link.
  return (madeBy >> 8) == kUnix && ((externalAttributes >> 16) & 0170000) == 0120000;
}

bool ZipEntry::madeOnUnix() const {
  // The high byte is the host: 0x0314 gives 3, Unix.
  const int host = madeBy >> 8;
  return host == kUnix || host == kMacOsX;
}

std::optional<std::uint32_t> ZipEntry::unixMode() const {
  const std::uint32_t mode = externalAttributes >> 16;
  // A mode of 0 counts as none recorded, not as a file without permissions.
  if (!madeOnUnix() || mode == 0) return std::nullopt;
  return mode & 0777;
}

bool ZipEntry::isReadOnly() const {
  constexpr std::uint32_t kReadOnlyAttribute = 1;
  if (externalAttributes & kReadOnlyAttribute) return true;
  std::optional<std::uint32_t> mode = unixMode();
  // 0444 has no write bit, so it is read-only; 0644 keeps 0200 and is not.
  return mode && (*mode & 0222) == 0;
}

std::string ZipEntry::utf8Name() const {
  if (flags & kUtf8Name) return name;
  if (!unicodePath.empty()) return unicodePath;
  if (madeOnUnix()) return name;
  std::string utf8;
  for (char c : name) {
    // Unsigned, or bytes from 0x80 on could compare as negative and pass for ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += archset::cp437Utf8(byte);
    }
  }
  return utf8;
}

}  // namespace zip
