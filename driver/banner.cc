/*
 * Writes two fixed texts, the banner and the help, setting the console's colour before the text it
 * applies to. The last colour set stays in force for whatever is printed next.
 */
#include "driver/banner.h"

#include <string_view>

#include "console/console.h"

namespace archset {

void printBanner(Console& console) {
  struct Piece {
    Color color;
    std::string_view text;
  };
  using enum Color;
  static constexpr Piece kPieces[] = {
      {brightWhite, "A"}, {lightCyan, "r"},   {cyan, "c"},
      {darkGrey, "hiv"},  {brightWhite, "S"}, {lightGrey, "e"},
  };
  for (const Piece& piece : kPieces) {
    console.setColor(piece.color);
    console.print(piece.text);
  }
  // The name's last letter has the same colour as the version, so both go out in one call, which
  // also ends the line.
  console.setColor(Color::darkGrey);
  console.printLine("t ver1.0 Alpha");
}

void printHelp(Console& console) {
  console.setColor(Color::cyan);
  console.printLine("Extra Help:");
  console.setColor(Color::lightCyan);
  console.printLine("  /B - Backup Renegade using config file (rgarch.cfg)");
  console.printLine("  /E - Edit Config file");
  console.printLine(
      "  /U - Unpack renegade backup files into Renegade! (will completely re-install");
  console.printLine("  RG for you with all old settings, etc)");
  console.printLine("  /D - Go directly to the config file editor.  Don't ask for paths before.");
}

}  // namespace archset
