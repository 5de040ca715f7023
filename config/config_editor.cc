/*
 * Collects seven path values and lets them be changed one at a time, as the steps of a small state
 * machine. Each step function returns the next step, and loop() runs them until kQuit. The steps
 * share paths_, which holds the values, and mode_, which decides whether an entered value is
 * appended to the file or the whole file is rewritten.
 */
#include "config/config_editor.h"

#include <optional>
#include <string_view>
#include <utility>

#include "config/config_file.h"
#include "console/console.h"
#include "console/field_entry.h"

namespace archset {
namespace {

struct SlotPrompt {
  std::string_view question;
  std::string_view example;
};

// Slot 1 to 7. The first four questions end in a blank, the last three in
// the colon.
constexpr SlotPrompt kSlotPrompts[PathSet::slotCount] = {
    {"Enter Renegade main BBS directory: ", "IE: C:\\RG (DO NOT INCLUDE \\ AT END!)"},
    {"Enter Renegade Data directory: ", "IE: C:\\RG\\DATA (DO NOT INCLUDE \\ AT END!)"},
    {"Enter Renegade Misc directory: ", "IE: C:\\RG\\MISC (DO NOT INCLUDE \\ AT END!)"},
    {"Enter Renegade Menus directory: ", "IE: C:\\RG\\MENUS (DO NOT INCLUDE \\ AT END!)"},
    {"Enter Renegade Protocols directory:", "IE: C:\\RG\\PROTOCOL (DO NOT INCLUDE \\ AT END!)"},
    {"Enter Renegade Messages directory:", "IE: C:\\RG\\MSGS (DO NOT INCLUDE \\ AT END!)"},
    {"Enter Drive to copy files to:", "IE: A"},
};

constexpr std::string_view kSlotLabels[PathSet::slotCount] = {
    "[1] RG Main BBS Dir:",       "[2] RG Data Dir:",      "[3] RG Misc Dir:",
    "[4] RG Menus Dir:",          "[5] RG Protocols Dir:", "[6] RG Messages Dir:",
    "[7] Drive to put files in:",
};

constexpr std::string_view kMenuPrompt = "Start changing at which path (1-6) (Q=Quit)? ";

}  // namespace

ConfigEditor::ConfigEditor(Console& console, Keyboard& keyboard, ConfigFile& file)
    : console_(console), keyboard_(keyboard), file_(file) {}

void ConfigEditor::runPathEntry() {
  // The full pass appends one value per slot, so the file is opened before the first step; single
  // changes go through rewrite() instead.
  file_.openForWriting();
  loop(1);
}

void ConfigEditor::runReviewMenu() {
  if (std::optional<PathSet> stored = file_.tryReadPathSet()) paths_ = std::move(*stored);
  loop(kMenu);
}

void ConfigEditor::loop(int step) {
  while (step != kQuit)
    step = step == kMenu ? reviewMenu() : enterPath(step);
}

int ConfigEditor::enterPath(int slot) {
  if (slot == 1) console_.clearScreen();
  const SlotPrompt& prompt = kSlotPrompts[slot - 1];
  console_.setColor(Color::cyan);
  console_.printLine(prompt.question);
  console_.printLine(prompt.example);
  console_.setColor(Color::brightWhite);
  std::string& value = paths_.slot(slot);
  value = readField(console_, keyboard_, "");
  // Reached only once readField has returned, so a run that ends in the middle of an entry adds no
  // record for that slot.
  if (mode_ == PathEntryMode::full) file_.appendValue(value);
  if (slot == PathSet::slotCount) console_.setColor(Color::darkGrey);
  if (mode_ == PathEntryMode::singleChange) {
    // value refers into paths_, so the set written here already holds the new entry beside the
    // other six.
    file_.rewrite(paths_);
    return kMenu;
  }
  return slot == PathSet::slotCount ? kMenu : slot + 1;
}

int ConfigEditor::reviewMenu() {
  console_.clearScreen();
  console_.setColor(Color::darkGrey);
  console_.print("Is this corre");
  console_.setColor(Color::cyan);
  console_.print("c");
  console_.setColor(Color::lightCyan);
  console_.print("t");
  console_.setColor(Color::brightWhite);
  console_.printLine("?");
  for (int slot = 1; slot <= PathSet::slotCount; ++slot) {
    console_.setColor(Color::cyan);
    console_.printLine(kSlotLabels[slot - 1]);
    console_.setColor(Color::brightWhite);
    console_.printLine(paths_.slot(slot));
  }
  console_.setColor(Color::lightCyan);
  console_.printLine("");
  std::string answer = readField(console_, keyboard_, kMenuPrompt);
  // Set before the answer is looked at: after a full pass, choosing slot 3 must rewrite the file,
  // not append an eighth record.
  mode_ = PathEntryMode::singleChange;

  if (answer == "Q" || answer == "q") {
    console_.clearScreen();
    return kQuit;
  }
  // The length test comes first, so an empty answer is never indexed and "12" is refused; "3"
  // gives '3' - '0' = 3.
  if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '7') {
    console_.clearScreen();
    return answer[0] - '0';
  }
  return kMenu;
}

}  // namespace archset
