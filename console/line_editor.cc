/*
 * Edits one line of input, keeping the text apart from its picture on the screen: keys change
 * line_ and cursor_, and redraw() sends what differs from drawn_. Characters gather in pending_
 * and are placed as a block; any other key places that block first, which keeps the keys in order.
 * Screen positions are computed from the anchor, where the line began, which moves up when the
 * text area scrolls. After a change redraw() must run before showCursorAt(), because it may move
 * the anchor.
 */
#include "console/line_editor.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "console/console.h"
#include "console/keyboard.h"
#include "lifecycle/run_end.h"

namespace archset {

namespace {

constexpr std::size_t kTabStop = 8;

bool isWordCharacter(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

LineEditor::LineEditor(Console& console, Keyboard& keyboard, Editing editing)
    : console_(console),
      keyboard_(keyboard),
      shown_(editing == Editing::drawn),
      interactive_(console.inputIsConsole()) {}

std::string LineEditor::editLine() {
  line_.clear();
  drawn_.clear();
  pending_.clear();
  cursor_ = 0;
  cursorShownAt_ = 0;
  insert_ = false;
  // The line starts wherever the cursor was left; a column of width + 1 puts its first character
  // on the next line.
  anchorLine_ = console_.screen().cursorLine();
  anchorColumn_ = console_.screen().cursorColumn();

  for (;;) {
    const bool waiting = keyboard_.keyWaiting();
    // While more keys wait the block only grows, up to kMaxPending; with none waiting it must be
    // shown before readKey() blocks.
    if (!pending_.empty() && (!waiting || pending_.size() >= kMaxPending)) placePending();
    if (!waiting) showWaitingCursor();
    // Everything since the last key reaches the screen in one write.
    console_.flush();

    std::optional<Key> key = keyboard_.readKey();
    if (!key) {
      placePending();
      hideCursor();
      showCursorAt(line_.size());
      // This call must not return: key is empty here and is dereferenced below.
      failRun(ErrorCode::inputPastEndOfFile);
    }
    if (key->kind == KeyKind::character) {
      pending_.push_back(static_cast<char>(key->code));
      continue;
    }
    placePending();
    if (!act(*key)) break;
    redraw();
    showCursorAt(cursor_);
  }
  hideCursor();
  return line_;
}

bool LineEditor::act(Key key) {
  switch (key.kind) {
    case KeyKind::enter:
      insert_ = false;
      return false;
    case KeyKind::backspace:
      // At the start of the line there is nothing to the left, so the first character goes
      // instead.
      if (cursor_ > 0) {
        line_.erase(--cursor_, 1);
      } else if (!line_.empty()) {
        line_.erase(0, 1);
      }
      break;
    case KeyKind::del:
      if (cursor_ < line_.size()) line_.erase(cursor_, 1);
      break;
    case KeyKind::left:
      insert_ = false;
      if (cursor_ > 0) --cursor_;
      break;
    case KeyKind::right:
      insert_ = false;
      if (cursor_ < line_.size()) {
        ++cursor_;
      } else {
        // At the end of the line Right types a space, subject to the length limit in place().
        place(" ");
      }
      break;
    case KeyKind::ctrlLeft:
      insert_ = false;
      moveWordLeft();
      break;
    case KeyKind::ctrlRight:
      insert_ = false;
      moveWordRight();
      break;
    case KeyKind::home:
      insert_ = false;
      cursor_ = 0;
      break;
    case KeyKind::end:
      insert_ = false;
      cursor_ = line_.size();
      break;
    case KeyKind::ctrlEnd:
      insert_ = false;
      line_.resize(cursor_);
      break;
    case KeyKind::esc:
      insert_ = false;
      // Kept until the next redraw(), which passes it to showTyped() once and clears it.
      afresh_ = !line_.empty();
      line_.clear();
      cursor_ = 0;
      break;
    case KeyKind::ins:
      insert_ = !insert_;
      break;
    case KeyKind::tab:
      // Fills up to the next multiple of kTabStop: from 3 come 5 spaces, from 8 come 8. Outside
      // insert mode they overwrite what is there.
      place(std::string(kTabStop - cursor_ % kTabStop, ' '));
      break;
    case KeyKind::ctrlEnter:
      insert_ = false;
      break;
    case KeyKind::toggleFunctionKeys:
      if (shown_) {
        console_.setFunctionKeyLine(console_.functionKeyLineShown() ? KeyLine::hidden
                                                                    : KeyLine::shown);
      }
      break;
    case KeyKind::breakKey:
      insert_ = false;
      hideCursor();
      showCursorAt(line_.size());
      breakRun();
      break;
    case KeyKind::functionKey:
      break;
    case KeyKind::character:  // placed through the pending block
    case KeyKind::unbound:
      bell();
      break;
  }
  return true;
}

void LineEditor::place(std::string_view bytes) {
  // A block is placed whole or refused whole. With 10 characters, the cursor at 8 and 5 new bytes,
  // overwriting gives max(10, 13) = 13 and inserting gives 15.
  const std::size_t length =
      insert_ ? line_.size() + bytes.size() : std::max(line_.size(), cursor_ + bytes.size());
  if (length > kMaxLength) {
    bell();
    return;
  }
  if (insert_) {
    line_.insert(cursor_, bytes);
  } else {
    line_.replace(cursor_, std::min(bytes.size(), line_.size() - cursor_), bytes);
  }
  cursor_ += bytes.size();
}

void LineEditor::placePending() {
  if (pending_.empty()) return;
  std::string block;
  block.swap(pending_);
  place(block);
  redraw();
  showCursorAt(cursor_);
}

void LineEditor::moveWordLeft() {
  auto word = [this](std::size_t i) {
    return isWordCharacter(static_cast<unsigned char>(line_[i]));
  };
  // Stops at the start of a word: in "ab, cd" the cursor goes from 6 to 4, then to 0.
  while (cursor_ > 0 && !word(cursor_ - 1))
    --cursor_;
  while (cursor_ > 0 && word(cursor_ - 1))
    --cursor_;
}

void LineEditor::moveWordRight() {
  auto word = [this](std::size_t i) {
    return isWordCharacter(static_cast<unsigned char>(line_[i]));
  };
  // Stops at the start of the next word or at the end of the line: in "ab, cd" 0 goes to 4, then
  // to 6.
  while (cursor_ < line_.size() && word(cursor_))
    ++cursor_;
  while (cursor_ < line_.size() && !word(cursor_))
    ++cursor_;
}

void LineEditor::bell() {
  console_.bell();
}

LineEditor::Place LineEditor::displayPlace(std::size_t index) const {
  // With width 80 and anchor column 71, index 10 has offset 80: column 1 of the next line. The
  // result may lie above or below the text area, which the callers deal with.
  const long width = console_.screen().width();
  const long offset = anchorColumn_ - 1 + static_cast<long>(index);
  return {anchorLine_ + static_cast<int>(offset / width), static_cast<int>(offset % width) + 1};
}

void LineEditor::redraw() {
  if (!shown_) {
    drawn_ = line_;
    return;
  }
  console_.showTyped(drawn_, line_, std::exchange(afresh_, false));
  const std::size_t common = std::min(drawn_.size(), line_.size());
  std::size_t first = 0;
  while (first < common && drawn_[first] == line_[first])
    ++first;
  std::size_t end = std::max(drawn_.size(), line_.size());
  if (drawn_.size() == line_.size()) {
    // Same length: what follows the last change is on the screen already.
    while (end > first && drawn_[end - 1] == line_[end - 1])
      --end;
    if (end == first) return;
  }
  // The part of the line that scrolled off the top cannot be drawn.
  const Screen& screen = console_.screen();
  const long width = screen.width();
  if (anchorLine_ < 1) {
    const long hidden = (1 - static_cast<long>(anchorLine_)) * width - (anchorColumn_ - 1);
    first = std::max(first, static_cast<std::size_t>(std::max(hidden, 0L)));
  }
  drawn_ = line_;
  if (first >= end) return;

  // The changed characters, then blanks where the line got shorter.
  std::string text(end - first, ' ');
  if (first < line_.size()) line_.copy(text.data(), std::min(end, line_.size()) - first, first);

  // Characters added where the cursor stands, at the end of the line, move
  // it along as they are drawn; anything else moves it about.
  const bool typedAtCursor = first == cursorShownAt_ && end == line_.size() && cursor_ == end;
  if (!typedAtCursor) hideCursor();
  const int lastTextLine = screen.height() - 1;
  Place at = displayPlace(first);
  if (at.line > lastTextLine) {
    // Just past the end of the last line: the first glyph scrolls.
    console_.moveCursor(at.line - 1, screen.width() + 1);
  } else {
    console_.moveCursor(at.line, at.column);
  }
  console_.echo(text);
  // Where the cursor would stand had nothing scrolled; the difference is
  // how far the text area scrolled up, taking the anchor with it.
  const int unscrolled = displayPlace(end - 1).line;
  anchorLine_ -= unscrolled - console_.screen().cursorLine();
  ++redraws_;
}

void LineEditor::showCursorAt(std::size_t index) {
  if (!shown_) return;
  cursorShownAt_ = index;
  const Screen& screen = console_.screen();
  const int lastTextLine = screen.height() - 1;
  Place at = displayPlace(index);
  while (at.line > lastTextLine) {
    // Just past the last column of the text area's last line: shown at
    // column 1 of a new line, scrolled in.
    hideCursor();
    console_.moveCursor(lastTextLine, screen.width() + 1);
    console_.echoLineEnd();
    // The scroll took the whole line up with it, so the anchor and the target move together.
    --anchorLine_;
    --at.line;
  }
  if (at.line < 1) at = {1, 1};  // scrolled off the top of a tiny screen
  console_.moveCursor(at.line, at.column);
}

void LineEditor::showWaitingCursor() {
  if (!shown_ || !interactive_) return;
  const CursorShape shape = insert_ ? CursorShape::block : CursorShape::underline;
  if (cursorShown_ && shownShape_ == shape) return;
  console_.setCursorShape(shape);
  cursorShown_ = true;
  shownShape_ = shape;
}

void LineEditor::hideCursor() {
  // Once hidden, further calls send nothing until showWaitingCursor() shows the cursor again.
  if (!cursorShown_) return;
  console_.setCursorShape(CursorShape::hidden);
  cursorShown_ = false;
}

}  // namespace archset
