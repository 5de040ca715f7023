// Terminal bytes written for printed lines that scroll the text area of an
// 80x25 screen: the terminal scrolls its own region, so the bytes grow with
// the lines printed and no line is drawn twice.

#include <chrono>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/fake_terminal_display.h"

namespace {

// Counts the bytes and writes the console sends, keeping none of them.
class CountingTerminal final : public archset::Terminal {
 public:
  void write(std::string_view bytes) override {
    bytes_ += bytes.size();
    ++writes_;
  }
  std::optional<unsigned char> readByte(int) override { return std::nullopt; }
  void discardInput() override {}
  void take() override {}
  void lend() override {}
  void release() override {}
  bool continued() override { return false; }
  void setResetSequence(std::string_view) override {}
  archset::TerminalSize size() const override { return {80, 25}; }

  std::size_t bytes_ = 0;
  std::size_t writes_ = 0;
};

}  // namespace

int main() {
  std::printf("%10s %12s %10s %14s %10s\n", "lines", "bytes", "writes", "bytes/line", "ms");
  for (int lines : {100, 1000, 10000}) {
    CountingTerminal terminal;
    archset::TerminalInput keys(terminal);
    archset::FakeCapabilities entry = archset::FakeCapabilities::xterm256();
    archset::TerminalDisplay display(terminal, keys, entry);
    archset::FakeStdStreams streams;
    archset::Console console(&display, streams);
    console.clearScreen();
    std::size_t startBytes = terminal.bytes_;
    std::size_t startWrites = terminal.writes_;
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) {
      console.setColor(i % 2 ? archset::Color::lightCyan : archset::Color::cyan);
      console.printLine("  Backing up line " + std::to_string(i) + " of the message base");
      console.flush();  // as a run does before each command it starts
    }
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin);
    std::size_t bytes = terminal.bytes_ - startBytes;
    std::printf("%10d %12zu %10zu %14.1f %10.2f\n", lines, bytes, terminal.writes_ - startWrites,
                static_cast<double>(bytes) / lines, ms.count());
  }
  return 0;
}
