#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/color.h"
#include "console/screen.h"
#include "platform/std_streams.h"
#include "platform/terminal.h"

namespace archset {

class TerminalInput;

// The text cursor as the terminal shows it.
enum class CursorShape {
  hidden,
  underline,  // overwrite mode; also the shape shown to an external command
  block,      // insert mode
};

// The program's console: the screen model, kept in line with the terminal,
// and the routing of printed text to standard output when that is
// redirected. Every text the program shows goes through here.
//
// The screen is the terminal the program was started on (standard output
// when it is a terminal, else the controlling terminal); without one, the
// model is kept all the same (80x25) and nothing is drawn.
//
// Output operations write to the terminal once each, in one buffered write.
class Console {
 public:
  // terminal: the screen, or null when there is none. It must outlive the
  // Console.
  Console(Terminal* terminal, StdStreams& streams);
  ~Console();

  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Printing ---------------------------------------------------------
  // The current foreground colour for what is printed, cleared or scrolled
  // in from now on. Acts on the screen only.
  void setColor(Color foreground);
  // Blanks all lines in the current colours, cursor to line 1, column 1;
  // the function-key line is drawn again if it is switched on. Screen only.
  void clearScreen();
  // Prints at the cursor, with the fit rule; to standard output instead of
  // the screen when that is redirected (fit rule counted from the last line
  // end written there, no wrapping).
  void print(std::string_view text);
  // print, then a line end (CR LF on a redirected standard output).
  void printLine(std::string_view text);
  // A line end alone, with the scroll of the text area on line H-1.
  void lineEnd();

  // --- What keyboard entry needs --------------------------------------
  // Places bytes at the cursor as glyphs, without the fit rule, wrapping at
  // W+1 and scrolling the text area like printed text. Always on the screen,
  // even when standard output is redirected (the typed line is shown there).
  void echo(std::string_view bytes);
  // A line end on the screen only.
  void echoLineEnd();
  // Moves the cursor on the screen (lines 1..H, columns 1..W+1).
  void moveCursor(int line, int column);
  // The function-key line on line H: shown or blank; the cursor stays.
  void setFunctionKeyLine(KeyLine keyLine);
  bool functionKeyLineShown() const;
  // The cursor as the terminal shows it; hidden while the program prints.
  void setCursorShape(CursorShape shape);
  // Byte 7 to standard output (the bell rings on the console).
  void bell();
  // Plain bytes to standard output, with no colour and no fit rule, as the
  // fatal report, "*Break*" and the redirected entry write them. When
  // standard output is the console, the model follows what the terminal
  // does with them: printable bytes at the cursor, CR to column 1, LF one
  // line down (scrolling the text area).
  void writePlain(std::string_view bytes);

  const Screen& screen() const;
  bool outputIsConsole() const;
  bool inputIsConsole() const;
  // The keys typed at the terminal, or null when there is no terminal.
  TerminalInput* terminalInput();

  // --- Around an external command and at the end -----------------------
  // For a while: gives the terminal to an external command: the mode of the
  // start, no scroll region, the underline cursor shown at the output
  // position.
  void lend();
  // Takes it back after the program ended: the cursor position is asked of
  // the terminal (bytes typed meanwhile stay queued as keys; no answer in
  // about 200 ms keeps the model's position) and becomes the output
  // position, with a line end if it is on line H; program mode and the
  // hidden cursor come back.
  void takeBack();
  // For good, at the normal and the error end: colours reset, no scroll region, the
  // cursor shown in the shape of the start where the last output left it,
  // the terminal's mode of the start. The screen keeps its contents.
  void release();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace archset
