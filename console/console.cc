#include "console/console.h"

#include <algorithm>

#include "console/terminal_input.h"
#include "console/terminal_renderer.h"

namespace archset {

namespace {

// How long the terminal is given to answer a cursor position request.
constexpr int kCursorReplyTimeoutMs = 200;
constexpr std::string_view kAskCursorPosition = "\x1b[6n";
constexpr std::string_view kCrLf = "\r\n";
// The smallest screen with a text area that can scroll.
constexpr int kMinHeight = 3;

TerminalSize screenSize(const Terminal* terminal) {
  TerminalSize size = terminal ? terminal->size() : TerminalSize{};
  if (size.width < 1 || size.height < 1) size = TerminalSize{};
  // A terminal larger than the model is used as the largest the model holds.
  size.width = std::min(size.width, Screen::kMaxWidth);
  size.height = std::clamp(size.height, kMinHeight, Screen::kMaxHeight);
  return size;
}

}  // namespace

class Console::Impl {
 public:
  Impl(Terminal* terminal, StdStreams& streams)
      : terminal_(terminal),
        streams_(streams),
        screen_(screenSize(terminal).width, screenSize(terminal).height) {
    if (!terminal_) return;
    renderer_.emplace(screen_);
    input_.emplace(*terminal_);
    // Stopped and gone on: whatever the terminal shows now, the screen again.
    input_->setContinuedHandler([this] {
      renderer_->redraw();
      flush();
    });
    screen_.setObserver(&*renderer_);
    // No need to ask where the cursor is: the run clears the screen first.
    terminal_->take();
    renderer_->take();
    flush();
  }

  // --- Printing ---
  void setColor(Color foreground) { screen_.setColor(foreground); }

  void clearScreen() {
    screen_.clear();
    flush();
  }

  // Whether a line end follows what is printed.
  enum class Ending { none, lineEnd };

  void print(std::string_view text, Ending ending) {
    if (!streams_.outputIsConsole()) {
      printToStdout(text, ending);
      return;
    }
    if (ending == Ending::lineEnd) {
      screen_.printLine(text);
    } else {
      screen_.print(text);
    }
    flush();
  }

  void lineEnd() {
    if (!streams_.outputIsConsole()) {
      printToStdout({}, Ending::lineEnd);
      return;
    }
    screen_.lineEnd();
    flush();
  }

  // --- Keyboard entry ---
  void echo(std::string_view bytes) {
    screen_.place(bytes);
    flush();
  }

  void echoLineEnd() {
    screen_.lineEnd();
    flush();
  }

  void moveCursor(int line, int column) {
    screen_.moveCursor(line, column);
    flush();
  }

  void setFunctionKeyLine(KeyLine keyLine) {
    screen_.setFunctionKeyLine(keyLine);
    flush();
  }

  void setCursorShape(CursorShape shape) {
    if (!renderer_) return;
    renderer_->setCursorShape(shape);
    flush();
  }

  void bell() { streams_.writeOutput("\a"); }

  void writePlain(std::string_view bytes) {
    if (!streams_.outputIsConsole()) {
      streams_.writeOutput(bytes);
      for (char byte : bytes) {
        if (byte == '\r' || byte == '\n') {
          stdoutColumn_ = 0;
        } else if (byte != '\a') {
          ++stdoutColumn_;
        }
      }
      return;
    }
    // The bytes go to the terminal as they are, from the screen's cursor;
    // the screen follows what the terminal does with them.
    if (renderer_) {
      renderer_->placeCursor();
      flush();
    }
    streams_.writeOutput(bytes);
    screen_.setObserver(nullptr);
    screen_.followPlain(bytes);
    if (renderer_) {
      screen_.setObserver(&*renderer_);
      renderer_->forgetCursor();
    }
  }

  // --- Around an external command and at the end ---
  void lend() {
    if (!renderer_) return;
    renderer_->lend();
    flushAsIs();
    terminal_->lend();
  }

  // Program mode, then the cursor position asked of the terminal (the
  // request must go out in program mode: in the mode of the start the reply
  // would be echoed and held back until a line end). A position on line H
  // takes a line end as if on line H-1. The region is set after the reply,
  // since setting it homes the cursor.
  void takeBack() {
    if (!renderer_) return;
    terminal_->take();
    terminal_->write(kAskCursorPosition);
    auto position = input_->queryCursorPosition(kCursorReplyTimeoutMs);
    renderer_->take();
    if (position) {
      auto [line, column] = *position;
      screen_.moveCursor(line, column);
      if (screen_.cursorLine() == screen_.height()) screen_.lineEnd();
    }
    flush();
  }

  void release() {
    if (!renderer_) return;
    renderer_->release();
    flushAsIs();
    terminal_->release();
  }

  const Screen& screen() const { return screen_; }
  StdStreams& streams() const { return streams_; }
  TerminalInput* terminalInput() { return input_ ? &*input_ : nullptr; }

 private:
  // Plain bytes with CR LF line ends; the fit rule counts the columns
  // written since the last line end, with no wrapping.
  void printToStdout(std::string_view text, Ending ending) {
    std::string out;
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
    if (!out.empty()) streams_.writeOutput(out);
  }

  // What the operation changed, in one write; after a stop (the program was
  // stopped and has gone on meanwhile) the whole screen instead, which holds
  // the change already.
  void flush() {
    if (!renderer_) return;
    if (terminal_->continued()) renderer_->redraw();
    flushAsIs();
  }

  // The same without looking for a stop, for the sequences that hand the
  // terminal over (a redraw would take it back).
  void flushAsIs() {
    std::string out = renderer_->takeOutput();
    if (!out.empty()) terminal_->write(out);
  }

  Terminal* terminal_;
  StdStreams& streams_;
  Screen screen_;
  std::optional<TerminalRenderer> renderer_;
  std::optional<TerminalInput> input_;
  std::size_t stdoutColumn_ = 0;  // columns written to a redirected output since its last line end
};

Console::Console(Terminal* terminal, StdStreams& streams)
    : impl_(std::make_unique<Impl>(terminal, streams)) {}
Console::~Console() = default;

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
void Console::echo(std::string_view bytes) {
  impl_->echo(bytes);
}
void Console::echoLineEnd() {
  impl_->echoLineEnd();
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
const Screen& Console::screen() const {
  return impl_->screen();
}
bool Console::outputIsConsole() const {
  return impl_->streams().outputIsConsole();
}
bool Console::inputIsConsole() const {
  return impl_->streams().inputIsConsole();
}
TerminalInput* Console::terminalInput() {
  return impl_->terminalInput();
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
