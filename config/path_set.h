#pragma once

#include <array>
#include <string>

namespace archset {

// The seven configured values, in slot order 1 to 7: six directories of the
// BBS installation (full paths without a trailing backslash) and the bare
// letter of the drive that receives the backup. Nothing enforces either
// form; every value is kept exactly as it was entered.
struct PathSet {
  std::string mainDir;
  std::string dataDir;
  std::string miscDir;
  std::string menusDir;
  std::string protocolsDir;
  std::string messagesDir;
  std::string targetDrive;

  static constexpr int slotCount = 7;

  // Slot 1 to 7.
  std::string& slot(int number);
  const std::string& slot(int number) const;

  bool operator==(const PathSet&) const = default;
};

inline std::string& PathSet::slot(int number) {
  return const_cast<std::string&>(static_cast<const PathSet&>(*this).slot(number));
}

inline const std::string& PathSet::slot(int number) const {
  switch (number) {
    case 1: return mainDir;
    case 2: return dataDir;
    case 3: return miscDir;
    case 4: return menusDir;
    case 5: return protocolsDir;
    case 6: return messagesDir;
    default: return targetDrive;
  }
}

}  // namespace archset
