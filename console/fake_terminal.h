#pragma once

// Fakes of the terminal and of the standard streams, for tests of
// everything that draws on or reads from the console.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/std_streams.h"
#include "platform/terminal.h"

namespace archset {

// A terminal that records every write() as its own chunk and hands out the
// bytes queued in `input`. readByte never waits: with the queue empty it
// returns nullopt at once, as if the timeout had passed.
class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(TerminalSize size = {}) : size_(size) {}

  void write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    calls.push_back("write");
    if (cursorReply && bytes.find("\x1b[6n") != std::string_view::npos) {
      input.insert(input.end(), cursorReply->begin(), cursorReply->end());
    }
  }
  std::optional<unsigned char> readByte(int timeoutMs) override {
    timeouts.push_back(timeoutMs);
    if (input.empty() || continuedPending) return std::nullopt;
    unsigned char byte = input.front();
    input.pop_front();
    return byte;
  }
  void discardInput() override {
    input.clear();
    calls.push_back("discard");
  }
  void take() override { calls.push_back("take"); }
  void lend() override { calls.push_back("lend"); }
  void release() override { calls.push_back("release"); }
  bool continued() override { return std::exchange(continuedPending, false); }
  void setResetSequence(std::string_view bytes) override { resetSequence = bytes; }
  TerminalSize size() const override { return size_; }

  // Everything written so far, in one string.
  std::string output() const {
    std::string all;
    for (const auto& chunk : writes)
      all += chunk;
    return all;
  }
  // Forgets what was written and called so far (e.g. a Console's start).
  void clearRecord() {
    writes.clear();
    calls.clear();
    timeouts.clear();
  }
  void type(std::string_view bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

  std::vector<std::string> writes;
  // "write", "take", "lend", "release", "discard", in the order they were called.
  std::vector<std::string> calls;
  std::vector<int> timeouts;  // of every readByte call
  std::deque<unsigned char> input;
  // When set, every write that asks for the cursor position (ESC [ 6 n)
  // queues this text as the terminal's reply, behind what is typed already.
  std::optional<std::string> cursorReply;
  std::string resetSequence;
  // The next continued() answers true (once).
  bool continuedPending = false;

 private:
  TerminalSize size_;
};

// Standard input and output: the console or redirected, as the flags say;
// what is written is kept, what is read comes from `input`.
// Where a standard stream goes: the console, or elsewhere.
enum class Stream { console, redirected };

class FakeStdStreams final : public StdStreams {
 public:
  FakeStdStreams(Stream input = Stream::console, Stream output = Stream::console)
      : inputConsole(input == Stream::console), outputConsole(output == Stream::console) {}

  bool inputIsConsole() const override { return inputConsole; }
  bool outputIsConsole() const override { return outputConsole; }
  void writeOutput(std::string_view bytes) override {
    output += bytes;
    ++outputWrites;
  }
  std::optional<unsigned char> readInputByte() override {
    if (input.empty()) return std::nullopt;
    unsigned char byte = input.front();
    input.pop_front();
    return byte;
  }
  void type(std::string_view bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

  bool inputConsole;
  bool outputConsole;
  std::string output;
  int outputWrites = 0;
  std::deque<unsigned char> input;
};

}  // namespace archset
