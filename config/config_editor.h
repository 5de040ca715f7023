#pragma once

#include "config/path_set.h"

namespace archset {

class ConfigFile;
class Console;
class Keyboard;

// How the editor goes on after a slot has been entered: `full` asks the
// next slot (the pass of /E), `singleChange` rewrites the file and shows the
// review menu again. A run starts in `full`; every answer of the menu
// switches to `singleChange`, and nothing switches back.
enum class PathEntryMode { full, singleChange };

// The configuration editor of /E and /D: the path entry pass and the review
// menu. /E starts from seven empty values and fills them from the keyboard;
// /D starts from the values stored in the configuration file, so that a
// change keeps the other six.
//
// The pass and the menu hand control to each other as steps of one loop,
// never as nested calls, so any number of changes leaves the stack as it
// was. The file, once opened, stays open and locked through the loop; each
// single change replaces it whole with the seven values; the end of the run
// closes it for good.
class ConfigEditor {
 public:
  // All must outlive the editor.
  ConfigEditor(Console& console, Keyboard& keyboard, ConfigFile& file);

  // /E: opens the file for writing before anything is shown, asks the seven
  // slots in turn, storing each at once, then shows the menu. Returns when
  // the menu is quit, on a cleared screen.
  void runPathEntry();

  // /D: the menu at once, with the values stored in the file, read as a
  // backup reads them. A file that a backup could not read (none, a short
  // or malformed one, one that cannot be opened or read) is not reported:
  // the menu then shows seven empty values. The file is not opened for
  // writing before the first change, so quitting at once leaves it as it
  // was. Returns when the menu is quit, on a cleared screen.
  void runReviewMenu();

  PathEntryMode mode() const { return mode_; }
  const PathSet& paths() const { return paths_; }

 private:
  // A step of the loop: the slot to ask (1 to 7), kMenu, or kQuit.
  static constexpr int kMenu = 0;
  static constexpr int kQuit = -1;

  // Runs the steps from step on until the menu is quit.
  void loop(int step);
  // Asks one slot and stores it; returns the next step.
  int enterPath(int slot);
  // Shows the menu and reads its answer; returns the next step: kQuit for
  // "Q" and "q", with the screen cleared.
  int reviewMenu();

  Console& console_;
  Keyboard& keyboard_;
  ConfigFile& file_;
  PathSet paths_;
  PathEntryMode mode_ = PathEntryMode::full;
};

}  // namespace archset
