#pragma once

#include <optional>
#include <string_view>

namespace archset {

// One character cell as the display shows it: a byte of code page 437 (every
// byte is one glyph, the control codes 01..1F and 7F included; 00 shows as a
// blank), a foreground colour 0..15 and a background colour 0..7, numbered
// as the PC text screen numbers them (1 blue, 2 green, 4 red, 8 bright).
struct DisplayCell {
  unsigned char byte = ' ';
  unsigned char foreground = 7;
  unsigned char background = 0;

  friend bool operator==(const DisplayCell&, const DisplayCell&) = default;
};

// A place on the display: line 1..H, column 1..W+1, counted from 1.
struct DisplayPosition {
  int line = 1;
  int column = 1;

  friend bool operator==(const DisplayPosition&, const DisplayPosition&) = default;
};

struct DisplaySize {
  int width = 80;
  int height = 25;

  friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};

// The text cursor as the display shows it.
enum class CursorShape {
  hidden,
  underline,  // overwrite mode; also the shape shown to an external command
  block,      // insert mode
};

// The text screen the console is shown on: W columns by H lines of cells.
// Lines 1..H-1 are the text area, which scrolls; line H lies outside it and
// never scrolls.
//
// Updates (put, clear, scrollTextArea, setCursor) are collected and reach
// the device at flush(), in one piece: the caller flushes once per update
// of the screen (a printed text, a key's redraw), never in between, so that
// the display can send only what the whole update needs (a cursor that is
// only moved along by the glyphs is not hidden, for instance).
//
// The display remembers what it was given, so that it can show it all again
// (redraw) and scroll a terminal that has no scroll region of its own.
//
// One implementation per kind of host screen: a terminal driven through
// its terminfo entry, the Windows console, and fakes for tests.
class Display {
 public:
  virtual ~Display() = default;

  // The size of the device when the program started; 80x25 when it could
  // not be read. The console's screen may be smaller (it has a largest
  // size) and is at least 3 lines high; it names its size in take().
  virtual DisplaySize size() const = 0;

  // Whether the display can put a cell and the cursor anywhere. A display
  // that cannot (a dumb terminal) shows only what is written at its end, as
  // a teletype would: the console then prints as it does to a redirected
  // output and shows the entry line with appendText, eraseText and freshLine.
  virtual bool addressable() const = 0;

  // --- Updates ------------------------------------------------------------
  // The cell at line 1..H, column 1..W now holds `cell`.
  virtual void put(DisplayPosition at, DisplayCell cell) = 0;
  // Every cell of all H lines now holds `blank`.
  virtual void clear(DisplayCell blank) = 0;
  // Lines 2..H-1 move up one line, line 1 leaves the screen, line H-1 holds
  // `blank` in every cell; line H stays as it is.
  virtual void scrollTextArea(DisplayCell blank) = 0;
  // Where the cursor stands after the update, and how it is shown. Column
  // W+1 is the pending wrap after a glyph in column W: shown in column W
  // (text written there by another writer wraps to the next line).
  virtual void setCursor(DisplayPosition at, CursorShape shape) = 0;
  // Sends what the updates since the last flush need, in one write.
  virtual void flush() = 0;

  // --- A display without addressing (addressable() false) ---------------
  // Collected like the updates; an addressable display ignores them.
  // The entry line got `bytes` (code page 437) at its end: shown as glyphs.
  virtual void appendText(std::string_view bytes) = 0;
  // The last `count` characters of the entry line were taken away: each
  // rubbed out (backspace, blank, backspace).
  virtual void eraseText(int count) = 0;
  // The entry line is shown afresh from the start of a new line.
  virtual void freshLine() = 0;

  // --- Writes of others ---------------------------------------------------
  // Another writer (standard output, on the same device) writes at the
  // cursor now: what was collected is sent, with the device's cursor
  // brought to `at` and the colours of `colours` (its byte is not used) set
  // for what the writer sends. Until endOtherOutput(), put(), clear() and
  // scrollTextArea() note what that writer has drawn already; nothing is
  // sent for them.
  virtual void beginOtherOutput(DisplayPosition at, DisplayCell colours) = 0;
  // The other writer is done; where it left the device's cursor is not
  // known (the next update places it).
  virtual void endOtherOutput() = 0;

  // --- Hand-over ------------------------------------------------------------
  // The program's use of the display begins, for a screen of `screen` (at
  // most size()): the text area is lines 1..H-1 of it, the cursor hidden.
  // Nothing of what the device shows is assumed known.
  virtual void take(DisplaySize screen) = 0;
  // For a while (an external command): the device as the program found it
  // (no region of its own, the mode of the start), the cursor shown as an
  // underline at `at`.
  virtual void lend(DisplayPosition at) = 0;
  // Back after lend(): the program's use again, and where the device's
  // cursor stands now (the external command wrote there), when the device
  // can tell; nullopt when it cannot or does not answer in time, and the
  // caller keeps its own idea of the position. Keys typed meanwhile are not
  // lost.
  virtual std::optional<DisplayPosition> takeBack() = 0;
  // For good (the normal and the error end): colours of the device's own,
  // no region, the cursor shown in the shape of the start at `at`, the mode
  // of the start. What is shown stays.
  virtual void release(DisplayPosition at) = 0;

  // Whether the program was stopped and has gone on since the last call:
  // the device is the program's again, but what it shows is not known. The
  // caller then calls redraw().
  virtual bool continued() = 0;
  // Shows every cell and the cursor again as they were last given, assuming
  // nothing of what the device shows; what was collected and not yet sent
  // is part of it. One write.
  virtual void redraw() = 0;
};

}  // namespace archset
