#include "driver/banner.h"

#include <string_view>

#include "console/console.h"

namespace archset {

void printBanner(Console& console) {
  struct Piece {
    int color;
    std::string_view text;
  };
  static constexpr Piece kPieces[] = {
      {15, "A"}, {11, "r"}, {3, "c"}, {8, "hiv"}, {15, "S"}, {7, "e"},
  };
  for (const Piece& piece : kPieces) {
    console.setColor(piece.color);
    console.print(piece.text);
  }
  console.setColor(8);
  console.printLine("t ver1.0 Alpha");
}

void printHelp(Console& console) {
  console.setColor(3);
  console.printLine("Extra Help:");
  console.setColor(11);
  console.printLine("  /B - Backup Renegade using config file (rgarch.cfg)");
  console.printLine("  /E - Edit Config file");
  console.printLine(
      "  /U - Unpack renegade backup files into Renegade! (will completely re-install");
  console.printLine("  RG for you with all old settings, etc)");
  console.printLine("  /D - Go directly to the config file editor.  Don't ask for paths before.");
}

}  // namespace archset
