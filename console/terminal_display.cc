#include "console/terminal_display.h"

#include <algorithm>

#include "console/terminal_input.h"
#include "platform/cp437.h"

namespace archset {

namespace {

// PC colours are numbered blue = 1, green = 2, red = 4; ANSI red = 1,
// green = 2, blue = 4.
int ansiIndex(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

constexpr std::string_view kRubOut = "\b \b";
// Down a few lines by line feeds costs less than a cursor address.
constexpr int kMostLineDowns = 3;
// Fewer blanks are drawn: an erase and the move after it cost as much.
constexpr int kShortestErase = 8;
constexpr std::string_view kNewLine = "\r\n";

std::string_view text(const std::optional<std::string>& capability) {
  return capability ? std::string_view(*capability) : std::string_view();
}

}  // namespace

TerminalDisplay::TerminalDisplay(Terminal& terminal, TerminalInput& input,
                                 const TerminalCapabilities& capabilities)
    : terminal_(terminal), input_(input), caps_(capabilities) {
  addressable_ = caps_.string("cup").has_value();
  const int colours = caps_.number("colors").value_or(0);
  const bool setaf = caps_.string("setaf").has_value() && caps_.string("setab").has_value();
  const bool setf = caps_.string("setf").has_value() && caps_.string("setb").has_value();
  if (colours >= 16 && setaf) {
    palette_ = Palette::sixteen;
  } else if (colours >= 8 && (setaf || setf)) {
    palette_ = Palette::eight;
  } else {
    palette_ = Palette::none;
  }
  useSetf_ = !setaf && setf;
  erasesInBackground_ = caps_.flag("bce") || palette_ == Palette::none;
  canHide_ = caps_.string("civis").has_value() && caps_.string("cnorm").has_value();
  autoWrapKeepsColumn_ = caps_.flag("xenl");
  fixed_.cr = caps_.string("cr");
  fixed_.cub1 = caps_.string("cub1");
  fixed_.cud1 = caps_.string("cud1");
  fixed_.el = caps_.string("el");
  fixed_.ind = caps_.string("ind");
  fixed_.clear = caps_.string("clear");
  fixed_.civis = caps_.string("civis");
  fixed_.cnorm = caps_.string("cnorm");
  fixed_.cvvis = caps_.string("cvvis");
  fixed_.sgr0 = caps_.string("sgr0");
  fixed_.bold = caps_.string("bold");
  fixed_.Se = caps_.string("Se");
  fixed_.setsShape = caps_.string("Ss").has_value();
  fixed_.setsRegion = caps_.string("csr").has_value();
  // Stopped and gone on while waiting for a key: the screen again.
  input_.setContinuedHandler([this] { redraw(); });
}

std::string TerminalDisplay::cap(const char* name, int p1, int p2) const {
  return caps_.string(name, p1, p2).value_or(std::string());
}

DisplayCell& TerminalDisplay::shadow(int line, int column) {
  line = std::clamp(line, 1, screen_.height);
  column = std::clamp(column, 1, screen_.width);
  return cells_[static_cast<std::size_t>(line - 1) * screen_.width + (column - 1)];
}

void TerminalDisplay::forgetAll() {
  cursor_.reset();
  colours_.reset();
  bold_.reset();
  cursorShown_.reset();
  shapeSent_.reset();
}

void TerminalDisplay::moveTo(int line, int column) {
  if (cursor_ && !cursor_->wrapPending && cursor_->line == line && cursor_->column == column) {
    return;
  }
  const bool sameLine = cursor_ && cursor_->line == line;
  if (sameLine && !cursor_->wrapPending && column == cursor_->column - 1 && fixed_.cub1) {
    out_ += text(fixed_.cub1);
  } else if (sameLine && column == 1 && fixed_.cr) {
    out_ += text(fixed_.cr);
  } else if (sameLine && !cursor_->wrapPending && column == cursor_->column + 1 && colours_ &&
             Colours{shadow(line, column - 1).foreground, shadow(line, column - 1).background} ==
                 *colours_) {
    // One column on: the glyph that is there already is the shortest move.
    out_ += cp437Utf8(shadow(line, column - 1).byte);
  } else if (cursor_ && column == 1 && line > cursor_->line &&
             line - cursor_->line <= kMostLineDowns && line <= screen_.height - 1 && fixed_.cr &&
             fixed_.cud1) {
    // Down to a line above the text area's last: no scroll.
    out_ += text(fixed_.cr);
    for (int down = cursor_->line; down < line; ++down)
      out_ += text(fixed_.cud1);
  } else {
    out_ += cap("cup", line - 1, column - 1);
    movedAround_ = true;
  }
  cursor_ = Position{line, column, false};
}

void TerminalDisplay::setColours(Colours colours) {
  if (palette_ == Palette::none || colours_ == colours) {
    colours_ = colours;
    return;
  }
  const char* fgName = useSetf_ ? "setf" : "setaf";
  const char* bgName = useSetf_ ? "setb" : "setab";
  auto colourIndex = [this](int pc) { return useSetf_ ? pc : ansiIndex(pc); };
  if (palette_ == Palette::sixteen) {
    const int fg = ansiIndex(colours.foreground & 7) + (colours.foreground & 8);
    if (!colours_) out_ += text(fixed_.sgr0);
    if (!colours_ || colours_->foreground != colours.foreground) out_ += cap(fgName, fg);
    if (!colours_ || colours_->background != colours.background) {
      out_ += cap(bgName, colourIndex(colours.background & 7));
    }
    colours_ = colours;
    return;
  }
  // Eight colours: bright is bold, which only the reset of all attributes
  // takes away again.
  const bool bright = (colours.foreground & 8) != 0 && fixed_.bold;
  const bool reset = !colours_ || !bold_ || (*bold_ && !bright);
  if (reset) out_ += text(fixed_.sgr0);
  if (bright && (reset || !*bold_)) out_ += text(fixed_.bold);
  if (reset || (colours_->foreground & 7) != (colours.foreground & 7)) {
    out_ += cap(fgName, colourIndex(colours.foreground & 7));
  }
  if (reset || colours_->background != colours.background) {
    out_ += cap(bgName, colourIndex(colours.background & 7));
  }
  colours_ = colours;
  bold_ = bright;
}

void TerminalDisplay::draw(int line, int column) {
  const DisplayCell cell = shadow(line, column);
  moveTo(line, column);
  setColours({cell.foreground, cell.background});
  out_ += cp437Utf8(cell.byte);
  if (column < screen_.width) {
    cursor_ = Position{line, column + 1, false};
  } else if (autoWrapKeepsColumn_) {
    cursor_ = Position{line, column, true};
  } else {
    cursor_.reset();  // wrapped, or not, as the terminal does
  }
}

// count cells from line, column: the trailing blanks of one colour erased
// to the end of the line where the terminal erases in that colour.
void TerminalDisplay::drawRun(int line, int column, int count) {
  int end = column + count;  // one past the last
  int blanksFrom = end;
  if (end == screen_.width + 1 && erasesInBackground_ && fixed_.el) {
    const DisplayCell last = shadow(line, screen_.width);
    while (blanksFrom > column && shadow(line, blanksFrom - 1) == last && last.byte == ' ')
      --blanksFrom;
    if (end - blanksFrom < 4) blanksFrom = end;
  }
  for (int c = column; c < blanksFrom; ++c)
    draw(line, c);
  if (blanksFrom < end) {
    const DisplayCell blank = shadow(line, blanksFrom);
    moveTo(line, blanksFrom);
    setColours({blank.foreground, blank.background});
    out_ += text(fixed_.el);
  }
}

void TerminalDisplay::put(DisplayPosition at, DisplayCell cell) {
  if (screen_.width < 1) return;
  shadow(at.line, at.column) = cell;
  if (otherOutput_ || !addressable_) return;
  if (cell.byte == ' ' && erasesInBackground_) {
    if (blanks_ && blanks_->line == at.line && blanks_->column + blanks_->count == at.column &&
        blanks_->blank == cell) {
      ++blanks_->count;
      return;
    }
    settleBlanks();
    blanks_ = BlankRun{at.line, at.column, 1, cell};
    return;
  }
  settleBlanks();
  draw(at.line, at.column);
}

void TerminalDisplay::settleBlanks() {
  if (!blanks_) return;
  const BlankRun run = *blanks_;
  blanks_.reset();
  if (run.count >= kShortestErase) {
    const bool toLineEnd = run.column + run.count == screen_.width + 1;
    std::optional<std::string> erase =
        toLineEnd && fixed_.el ? fixed_.el : caps_.string("ech", run.count);
    if (erase) {
      // The cursor stays where the erase began.
      moveTo(run.line, run.column);
      setColours({run.blank.foreground, run.blank.background});
      out_ += *erase;
      return;
    }
  }
  for (int column = run.column; column < run.column + run.count; ++column)
    draw(run.line, column);
}

void TerminalDisplay::markDrawingStart() {
  drawingStart_ = DrawingStart{out_.size(), cursor_, colours_, bold_};
}

void TerminalDisplay::clear(DisplayCell blank) {
  std::fill(cells_.begin(), cells_.end(), blank);
  if (otherOutput_ || !addressable_) return;
  blanks_.reset();
  // What was drawn since the last flush is erased before it is seen.
  if (drawingStart_.at <= out_.size()) {
    out_.resize(drawingStart_.at);
    cursor_ = drawingStart_.cursor;
    colours_ = drawingStart_.colours;
    bold_ = drawingStart_.bold;
  }
  setColours({blank.foreground, blank.background});
  movedAround_ = true;
  if (auto clear = fixed_.clear) {
    out_ += *clear;
    cursor_ = Position{1, 1, false};
    return;
  }
  for (int line = 1; line <= screen_.height; ++line)
    drawRun(line, 1, screen_.width);
}

void TerminalDisplay::scrollTextArea(DisplayCell blank) {
  const int last = screen_.height - 1;
  const auto lineCells = static_cast<std::ptrdiff_t>(screen_.width);
  auto textAreaEnd = cells_.begin() + lineCells * last;
  std::copy(cells_.begin() + lineCells, textAreaEnd, cells_.begin());
  std::fill(textAreaEnd - lineCells, textAreaEnd, blank);
  if (otherOutput_ || !addressable_) return;
  settleBlanks();
  movedAround_ = true;
  if (fixed_.setsRegion) {
    // The line scrolled in is erased in the terminal's current background.
    setColours({blank.foreground, blank.background});
    if (!cursor_ || cursor_->line != last || cursor_->wrapPending) moveTo(last, 1);
    out_ += fixed_.ind.value_or("\n");
    return;
  }
  // No region to scroll: the text area drawn again.
  for (int line = 1; line <= last; ++line)
    drawRun(line, 1, screen_.width);
}

void TerminalDisplay::setCursor(DisplayPosition at, CursorShape shape) {
  wantedAt_ = at;
  wanted_ = shape;
}

void TerminalDisplay::placeCursor(DisplayPosition at) {
  if (at.column <= screen_.width) {
    moveTo(at.line, at.column);
    return;
  }
  // The pending wrap: the glyph in column W sent again leaves the
  // terminal's own wrap pending, so that what comes next wraps as the
  // screen's next character would.
  if (cursor_ && cursor_->wrapPending && cursor_->line == at.line) return;
  draw(at.line, screen_.width);
}

void TerminalDisplay::showCursor(CursorShape shape) {
  if (fixed_.setsShape) {
    if (shapeSent_ != shape) out_ += cap("Ss", shape == CursorShape::block ? 2 : 4);
    if (canHide_ && cursorShown_ != true) out_ += text(fixed_.cnorm);
  } else if (fixed_.cvvis && canHide_) {
    // The block by cvvis, the underline by cnorm (which may undo cvvis).
    if (shape == CursorShape::block) {
      if (cursorShown_ != true || shapeSent_ != shape) {
        if (cursorShown_ != true) out_ += text(fixed_.cnorm);
        out_ += text(fixed_.cvvis);
      }
    } else if (cursorShown_ != true || shapeSent_ != shape) {
      out_ += text(fixed_.cnorm);
    }
  } else if (canHide_ && cursorShown_ != true) {
    out_ += text(fixed_.cnorm);
  }
  shapeSent_ = shape;
  cursorShown_ = true;
}

void TerminalDisplay::write() {
  movedAround_ = false;
  if (!out_.empty()) {
    std::string out;
    out.swap(out_);
    terminal_.write(out);
  }
  markDrawingStart();
}

void TerminalDisplay::flush() {
  if (!addressable_ || !inUse_) {
    write();
    return;
  }
  settleBlanks();
  // Drawing that jumped about hides a shown cursor meanwhile; the move that
  // puts it in its place afterwards does not.
  const bool jumped = movedAround_;
  if (wanted_ != CursorShape::hidden) placeCursor(wantedAt_);
  std::string hide;
  if (canHide_ && cursorShown_ != false &&
      (wanted_ == CursorShape::hidden || (jumped && cursorShown_ == true))) {
    hide = text(fixed_.civis);
    cursorShown_ = false;
  }
  if (wanted_ != CursorShape::hidden) showCursor(wanted_);
  out_.insert(0, hide);
  write();
}

void TerminalDisplay::appendText(std::string_view bytes) {
  if (addressable_) return;
  for (char byte : bytes)
    out_ += cp437Utf8(static_cast<unsigned char>(byte));
}

void TerminalDisplay::eraseText(int count) {
  if (addressable_) return;
  for (int i = 0; i < count; ++i)
    out_ += kRubOut;
}

void TerminalDisplay::freshLine() {
  if (addressable_) return;
  out_ += kNewLine;
}

void TerminalDisplay::beginOtherOutput(DisplayPosition at, DisplayCell colours) {
  if (addressable_) {
    settleBlanks();
    placeCursor(at);
    setColours({colours.foreground, colours.background});
  }
  write();
  otherOutput_ = true;
}

void TerminalDisplay::endOtherOutput() {
  otherOutput_ = false;
  cursor_.reset();
}

// The terminal's own cursor shape: style 0 where shapes are set by Ss (the
// shape the user's terminal is set to), else the entry's reset of Ss.
std::string TerminalDisplay::startShape() const {
  if (fixed_.setsShape) return cap("Ss", 0);
  return std::string(text(fixed_.Se));
}

void TerminalDisplay::startProgramUse() {
  forgetAll();
  blanks_.reset();
  if (!addressable_) return;
  if (auto region = caps_.string("csr", 0, screen_.height - 2)) {
    out_ += *region;
    cursor_ = Position{1, 1, false};  // setting the region homes the cursor
  }
  if (canHide_) {
    out_ += text(fixed_.civis);
    cursorShown_ = false;
  }
  markDrawingStart();
}

std::optional<std::string> TerminalDisplay::wholeRegion() const {
  return caps_.string("csr", 0, terminal_.size().height - 1);
}

void TerminalDisplay::resetRegion() {
  if (auto region = wholeRegion()) {
    out_ += *region;
    cursor_ = Position{1, 1, false};
  }
}

std::string TerminalDisplay::endOfUse(std::string_view region) const {
  std::string bytes(text(fixed_.sgr0));
  bytes += region;
  bytes += startShape();
  if (canHide_) bytes += text(fixed_.cnorm);
  return bytes;
}

void TerminalDisplay::take(DisplaySize screen) {
  screen_ = screen;
  cells_.assign(static_cast<std::size_t>(std::max(screen_.width, 0)) *
                    static_cast<std::size_t>(std::max(screen_.height, 0)),
                DisplayCell{});
  // What an end by a signal sends before the mode of the start goes back.
  std::string reset;
  if (addressable_) reset = endOfUse(wholeRegion().value_or(""));
  terminal_.setResetSequence(reset);
  terminal_.take();
  inUse_ = true;
  startProgramUse();
}

void TerminalDisplay::lend(DisplayPosition at) {
  if (addressable_) {
    settleBlanks();
    resetRegion();
    showCursor(CursorShape::underline);
    placeCursor(at);
  }
  write();
  forgetAll();
  wanted_ = CursorShape::hidden;
  inUse_ = false;
  terminal_.lend();
}

std::optional<DisplayPosition> TerminalDisplay::takeBack() {
  terminal_.take();
  inUse_ = true;
  std::optional<DisplayPosition> position;
  // The request goes out in the program's mode: in the mode of the start the
  // reply would be echoed and held back until a line end.
  if (auto ask = caps_.string("u7"); ask && addressable_) {
    terminal_.write(*ask);
    if (auto reply = input_.queryCursorPosition(kCursorReplyTimeoutMs)) {
      position = DisplayPosition{reply->first, reply->second};
    }
  }
  startProgramUse();
  return position;
}

void TerminalDisplay::release(DisplayPosition at) {
  if (addressable_) {
    settleBlanks();
    resetRegion();
    placeCursor(at);
    out_ += endOfUse("");
  }
  write();
  forgetAll();
  wanted_ = CursorShape::hidden;
  inUse_ = false;
  terminal_.release();
}

void TerminalDisplay::redraw() {
  if (!inUse_) return;
  if (!addressable_) {
    // Nothing on it can be drawn again; what was collected still goes out.
    flush();
    return;
  }
  out_.clear();
  startProgramUse();
  for (int line = 1; line <= screen_.height; ++line)
    drawRun(line, 1, screen_.width);
  flush();
}

}  // namespace archset
