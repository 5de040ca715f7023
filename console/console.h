#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/color.h"
#include "console/screen.h"
#include "platform/display.h"
#include "platform/std_streams.h"

namespace archset {

// The program's console: the screen model, kept in line with the display,
// and the routing of printed text to standard output when that is
// redirected. Every text the program shows goes through here.
//
// The display is the screen the program was started on; without one, the
// model is kept all the same (80x25) and nothing is drawn. A display that
// cannot address the cursor (a dumb terminal) is printed on as a
// redirected output is, and shows the entry line as it is typed.
//
// What the operations change is collected and reaches the display in one
// write at flush(): keyboard entry flushes before it waits for a key, and
// the hand-overs (lend, release), the bell and plain output flush first.
class Console {
 public:
  // display: the screen, or null when there is none. It must outlive the
  // Console.
  Console(Display* display, StdStreams& streams);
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
  // From now on, text printed to a redirected standard output is kept and
  // written in one write at the next flush, or before any other output, hand-over
  // or the end: for a run that prints and ends, such as the help.
  void holdOutput();

  // --- What keyboard entry needs --------------------------------------
  // Places bytes at the cursor as glyphs, without the fit rule, wrapping at
  // W+1 and scrolling the text area like printed text. Always on the screen,
  // even when standard output is redirected (the typed line is shown there).
  void echo(std::string_view bytes);
  // A line end on the screen only.
  void echoLineEnd();
  // The entry line as a dumb terminal shows it changed from `shown` to
  // `line`: text added at the end, characters rubbed out at the end, else
  // (or when `afresh`, for the erase of the whole line) the line afresh on
  // a new line. Nothing on any other display.
  void showTyped(std::string_view shown, std::string_view line, bool afresh = false);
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
  // fatal report, "*Break*" and the redirected entry write them (on a dumb
  // terminal as printed text is, and at once). When standard output is the
  // console, the model follows what the terminal does with them: printable
  // bytes at the cursor, CR to column 1, LF one line down (scrolling the
  // text area).
  void writePlain(std::string_view bytes);

  // Sends what was changed since the last flush to the display, in one
  // write; after a stop (the program was stopped and has gone on meanwhile)
  // the whole screen instead, which holds the change already.
  void flush();

  const Screen& screen() const;
  // Whether printed text goes to the screen: standard output is the console
  // and the display can address its cursor.
  bool outputIsConsole() const;
  // Standard output is the console on a display that cannot address the
  // cursor: printed as to a redirected output (the fit rule, CR LF), but
  // through the display, each byte as its glyph; the entry line is shown as
  // it is typed (showTyped), not written again at its end.
  bool outputIsTeletype() const;
  bool inputIsConsole() const;

  // --- Around an external command and at the end -----------------------
  // For a while: gives the terminal to an external command: the mode of the
  // start, no scroll region, the underline cursor shown at the output
  // position.
  void lend();
  // Takes it back after the program ended: the cursor position is asked of
  // the display where it can tell (keys typed meanwhile are kept; no answer
  // keeps the model's position) and becomes the output position, with a
  // line end if it is on line H; program mode and the hidden cursor come
  // back.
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
