#pragma once

// Test-only: the bytes of a ZIP archive's central directory and end record
// for given entries (no file data: enough for readZipDirectory).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doscmd/zip_directory.h"

namespace doscmd::testing {

inline ZipEntry zipEntry(std::string name, bool encrypted = false,
                         std::optional<std::uint32_t> uid = std::nullopt,
                         std::optional<std::uint32_t> gid = std::nullopt) {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.encrypted = encrypted;
  entry.uid = uid;
  entry.gid = gid;
  return entry;
}

// An archive whose files have these names, and nothing more to say.
inline std::vector<ZipEntry> zipEntries(const std::vector<std::string>& names) {
  std::vector<ZipEntry> entries;
  for (const std::string& name : names)
    entries.push_back(zipEntry(name));
  return entries;
}

inline void putField(std::string& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// `lead` bytes stand for the entries' data before the directory; `wide`
// adds a ZIP64 end record that the classic one defers to.
inline std::string zipBytes(const std::vector<ZipEntry>& entries, std::size_t lead = 4,
                            bool wide = false) {
  std::string out(lead, 'x');
  const std::size_t directoryAt = out.size();
  for (const ZipEntry& entry : entries) {
    std::string extra;
    if (entry.uid) {
      putField(extra, 0x7875, 2);
      putField(extra, 11, 2);
      putField(extra, 1, 1);
      putField(extra, 4, 1);
      putField(extra, *entry.uid, 4);
      putField(extra, 4, 1);
      putField(extra, entry.gid.value_or(0), 4);
    }
    out += "PK\x01\x02";
    putField(out, 0x031e, 2);                   // made by Unix
    putField(out, 20, 2);                       // version needed
    putField(out, entry.encrypted ? 1 : 0, 2);  // flags
    putField(out, 8, 2);                        // deflated
    putField(out, 0, 12);                       // time, date, crc, sizes (part)
    putField(out, 0, 4);
    putField(out, entry.name.size(), 2);
    putField(out, extra.size(), 2);
    putField(out, 0, 2);  // comment
    putField(out, 0, 8);  // disk, attributes
    putField(out, 0, 4);  // local header offset
    out += entry.name;
    out += extra;
  }
  const std::size_t directorySize = out.size() - directoryAt;
  if (wide) {
    const std::size_t end64At = out.size();
    out += "PK\x06\x06";
    putField(out, 44, 8);
    putField(out, 0, 12);
    putField(out, entries.size(), 8);
    putField(out, entries.size(), 8);
    putField(out, directorySize, 8);
    putField(out, directoryAt, 8);
    out += "PK\x06\x07";
    putField(out, 0, 4);
    putField(out, end64At, 8);
    putField(out, 1, 4);
  }
  out += "PK\x05\x06";
  putField(out, 0, 4);
  putField(out, wide ? 0xffff : entries.size(), 2);
  putField(out, wide ? 0xffff : entries.size(), 2);
  putField(out, wide ? 0xffffffff : directorySize, 4);
  putField(out, wide ? 0xffffffff : directoryAt, 4);
  putField(out, 5, 2);
  out += "notes";  // an archive comment
  return out;
}

}  // namespace doscmd::testing
