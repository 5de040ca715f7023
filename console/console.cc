#include "console/console.h"

#include <algorithm>

namespace archset {

namespace {

constexpr std::string_view kCrLf = "\r\n";
// The smallest screen with a text area that can scroll.
constexpr int kMinHeight = 3;
// What held output usually comes to (the banner and the help), so that it
// is gathered without growing.
constexpr std::size_t kHeldRoom = 512;

DisplaySize screenSize(const Display* display) {
  DisplaySize size = display ? display->size() : DisplaySize{};
  if (size.width < 1 || size.height < 1) size = DisplaySize{};
  // A display larger than the model is used as the largest the model holds.
  size.width = std::min(size.width, Screen::kMaxWidth);
  size.height = std::clamp(size.height, kMinHeight, Screen::kMaxHeight);
  return size;
}

DisplayCell displayCell(const Cell& cell) {
  return DisplayCell{cell.byte, cell.foreground, cell.background};
}

}  // namespace

class Console::Impl final : public ScreenObserver {
 public:
  Impl(Display* display, StdStreams& streams)
      : display_(display),
        streams_(streams),
        screen_(screenSize(display).width, screenSize(display).height) {
    if (!display_) return;
    screen_.setObserver(this);
    // No need to ask where the cursor is: the run clears the screen first.
    display_->take({screen_.width(), screen_.height()});
  }

  // --- What the display is told of the screen ---
  void cellChanged(int line, int column) override {
    display_->put({line, column}, displayCell(screen_.cell(line, column)));
  }
  void textAreaScrolled() override { display_->scrollTextArea(blank()); }
  void screenCleared() override { display_->clear(blank()); }

  // --- Printing ---
  void setColor(Color foreground) { screen_.setColor(foreground); }

  void clearScreen() { screen_.clear(); }

  // Whether a line end follows what is printed.
  enum class Ending { none, lineEnd };

  void print(std::string_view text, Ending ending) {
    if (!outputIsConsole()) {
      printToStdout(text, ending);
      return;
    }
    if (ending == Ending::lineEnd) {
      screen_.printLine(text);
    } else {
      screen_.print(text);
    }
  }

  void lineEnd() {
    if (!outputIsConsole()) {
      printToStdout({}, Ending::lineEnd);
      return;
    }
    screen_.lineEnd();
  }

  // --- Keyboard entry ---
  void echo(std::string_view bytes) { screen_.place(bytes); }
  void echoLineEnd() { screen_.lineEnd(); }
  void moveCursor(int line, int column) { screen_.moveCursor(line, column); }
  void setFunctionKeyLine(KeyLine keyLine) { screen_.setFunctionKeyLine(keyLine); }
  void setCursorShape(CursorShape shape) { shape_ = shape; }

  void showTyped(std::string_view shown, std::string_view line, bool afresh) {
    if (!display_ || display_->addressable()) return;
    if (!afresh && line.starts_with(shown)) {
      display_->appendText(line.substr(shown.size()));
    } else if (!afresh && shown.starts_with(line)) {
      display_->eraseText(static_cast<int>(shown.size() - line.size()));
    } else {
      display_->freshLine();
      display_->appendText(line);
    }
  }

  void holdOutput() {
    holding_ = true;
    held_.reserve(kHeldRoom);
  }

  void bell() {
    flush();
    streams_.writeOutput("\a");
  }

  void writePlain(std::string_view bytes) {
    writeHeld();
    if (!outputIsConsole()) {
      if (outputIsTeletype()) {
        toTeletype(bytes);
        flush();  // a report and the prompt of a key wait are seen at once
      } else {
        if (display_) flush();
        streams_.writeOutput(bytes);
      }
      for (char byte : bytes) {
        if (byte == '\r' || byte == '\n') {
          stdoutColumn_ = 0;
        } else if (byte != '\a') {
          ++stdoutColumn_;
        }
      }
      return;
    }
    // The bytes go to the display as they are, from the screen's cursor;
    // the screen follows what the display does with them.
    if (display_) {
      if (display_->continued()) display_->redraw();
      display_->setCursor(cursor(), shape_);
      display_->beginOtherOutput(cursor(), blank());
    }
    streams_.writeOutput(bytes);
    screen_.followPlain(bytes);
    if (display_) display_->endOtherOutput();
  }

  // --- Around an external command and at the end ---
  void lend() {
    writeHeld();
    if (!display_) return;
    display_->lend(cursor());
    shape_ = CursorShape::hidden;
  }

  // A position on line H takes a line end as if on line H-1.
  void takeBack() {
    if (!display_) return;
    if (auto position = display_->takeBack()) {
      screen_.moveCursor(position->line, position->column);
      if (screen_.cursorLine() == screen_.height()) screen_.lineEnd();
    }
    flush();
  }

  void release() {
    writeHeld();
    if (!display_) return;
    display_->release(cursor());
    shape_ = CursorShape::hidden;
  }

  void flush() {
    writeHeld();
    if (!display_) return;
    display_->setCursor(cursor(), shape_);
    if (display_->continued()) {
      display_->redraw();
    } else {
      display_->flush();
    }
  }

  const Screen& screen() const { return screen_; }
  StdStreams& streams() const { return streams_; }
  bool outputIsConsole() const {
    return streams_.outputIsConsole() && (!display_ || display_->addressable());
  }
  bool outputIsTeletype() const {
    return streams_.outputIsConsole() && display_ && !display_->addressable();
  }

 private:
  DisplayPosition cursor() const { return {screen_.cursorLine(), screen_.cursorColumn()}; }
  DisplayCell blank() const {
    return DisplayCell{' ', static_cast<unsigned char>(colorNumber(screen_.foreground())),
                       static_cast<unsigned char>(screen_.background())};
  }

  // Plain bytes with CR LF line ends; the fit rule counts the columns
  // written since the last line end, with no wrapping. Held output takes
  // them as they come.
  void printToStdout(std::string_view text, Ending ending) {
    if (holding_ && !outputIsTeletype()) {
      appendForStdout(held_, text, ending);
      return;
    }
    std::string out;
    appendForStdout(out, text, ending);
    if (out.empty()) return;
    if (outputIsTeletype()) {
      toTeletype(out);
    } else {
      streams_.writeOutput(out);
    }
  }

  void appendForStdout(std::string& out, std::string_view text, Ending ending) {
    const std::size_t width = static_cast<std::size_t>(screen_.width());
    const std::size_t left = stdoutColumn_ < width ? width - stdoutColumn_ : 0;
    if (!text.empty() && stdoutColumn_ != 0 && text.size() > left) {
      out += kCrLf;
      stdoutColumn_ = 0;
    }
    out += text;
    stdoutColumn_ += text.size();
    if (ending == Ending::lineEnd) {
      out += kCrLf;
      stdoutColumn_ = 0;
    }
  }

  void writeHeld() {
    if (held_.empty()) return;
    streams_.writeOutput(held_);
    held_.clear();
  }

  // Plain text on a dumb terminal, in order with the entry line it shows
  // and in the same write: each byte as its glyph, so that no byte of a
  // value acts as a control; CR LF a fresh line; the bell rung.
  void toTeletype(std::string_view bytes) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const bool lineEnd = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
      if (!lineEnd && bytes[i] != '\a') continue;
      display_->appendText(bytes.substr(from, i - from));
      if (lineEnd) {
        display_->freshLine();
        ++i;
      } else {
        bell();
      }
      from = i + 1;
    }
    display_->appendText(bytes.substr(from));
  }

  Display* display_;
  StdStreams& streams_;
  Screen screen_;
  CursorShape shape_ = CursorShape::hidden;
  std::size_t stdoutColumn_ = 0;  // columns written to a redirected output since its last line end
  bool holding_ = false;
  std::string held_;  // printed to a redirected output, not yet written
};

Console::Console(Display* display, StdStreams& streams)
    : impl_(std::make_unique<Impl>(display, streams)) {}
Console::~Console() {
  impl_->flush();
}

void Console::setColor(Color foreground) {
  impl_->setColor(foreground);
}
void Console::clearScreen() {
  impl_->clearScreen();
}
void Console::print(std::string_view text) {
  impl_->print(text, Impl::Ending::none);
}
void Console::printLine(std::string_view text) {
  impl_->print(text, Impl::Ending::lineEnd);
}
void Console::lineEnd() {
  impl_->lineEnd();
}
void Console::holdOutput() {
  impl_->holdOutput();
}
void Console::echo(std::string_view bytes) {
  impl_->echo(bytes);
}
void Console::echoLineEnd() {
  impl_->echoLineEnd();
}
void Console::showTyped(std::string_view shown, std::string_view line, bool afresh) {
  impl_->showTyped(shown, line, afresh);
}
void Console::moveCursor(int line, int column) {
  impl_->moveCursor(line, column);
}
void Console::setFunctionKeyLine(KeyLine keyLine) {
  impl_->setFunctionKeyLine(keyLine);
}
bool Console::functionKeyLineShown() const {
  return impl_->screen().functionKeyLineShown();
}
void Console::setCursorShape(CursorShape shape) {
  impl_->setCursorShape(shape);
}
void Console::bell() {
  impl_->bell();
}
void Console::writePlain(std::string_view bytes) {
  impl_->writePlain(bytes);
}
void Console::flush() {
  impl_->flush();
}
const Screen& Console::screen() const {
  return impl_->screen();
}
bool Console::outputIsConsole() const {
  return impl_->outputIsConsole();
}
bool Console::outputIsTeletype() const {
  return impl_->outputIsTeletype();
}
bool Console::inputIsConsole() const {
  return impl_->streams().inputIsConsole();
}
void Console::lend() {
  impl_->lend();
}
void Console::takeBack() {
  impl_->takeBack();
}
void Console::release() {
  impl_->release();
}

}  // namespace archset
