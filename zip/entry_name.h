#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zip {

// What an entry's name in an archive gives in the target folder.
struct EntryTarget {
  enum class Kind { file, folder, refused };
  Kind kind = Kind::refused;
  std::string name;  // file: its last name, which it is extracted under
};

// Checks an entry's name (folders separated by '/' or '\'), which comes
// from the archive and so from anyone. Refused, because they would land
// outside the target or somewhere other than a plain file in it: an empty
// name, an absolute one, ".." anywhere, any ':' (a drive letter, a
// stream), a device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9,
// LPT0-LPT9, with any extension or trailing blanks), a name that ends in a
// dot or a space, a last name longer than 255 bytes (which no host's
// file system takes), and bytes no file name holds (controls,
// < > " | ? *).
// A name that ends in a separator is a folder, of which nothing is made.
EntryTarget targetOf(std::string_view entryName);

}  // namespace zip
