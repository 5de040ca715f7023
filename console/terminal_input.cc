#include "console/terminal_input.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace archset {

namespace {

// Bytes read after a first reply while looking for a later one; a bound so
// that a flood of input cannot hold the program here.
constexpr std::size_t kMaxDrain = 4096;
// Digits of one number in a reply; terminals have fewer than 10000 lines.
constexpr int kMaxDigits = 4;

struct Reply {
  std::size_t start = 0;
  std::size_t size = 0;
  int row = 0;
  int column = 0;
};

// A complete reply ESC [ digits ; digits R starting at bytes[start].
std::optional<Reply> replyAt(const std::string& bytes, std::size_t start) {
  std::size_t i = start;
  if (i + 1 >= bytes.size() || bytes[i] != '\x1b' || bytes[i + 1] != '[') return std::nullopt;
  i += 2;
  int numbers[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    int digits = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
      if (++digits > kMaxDigits) return std::nullopt;
      numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
      ++i;
    }
    if (digits == 0 || i >= bytes.size()) return std::nullopt;
    if (bytes[i] != (n == 0 ? ';' : 'R')) return std::nullopt;
    ++i;
  }
  return Reply{start, i - start, numbers[0], numbers[1]};
}

// The last complete reply in bytes[from..], looking only at starts at or
// after from.
std::optional<Reply> lastReply(const std::string& bytes, std::size_t from) {
  std::optional<Reply> found;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (auto reply = replyAt(bytes, i)) {
      found = reply;
      i += reply->size - 1;
    }
  }
  return found;
}

}  // namespace

std::optional<unsigned char> TerminalInput::readByte(int timeoutMs) {
  if (!queue_.empty()) {
    unsigned char byte = queue_.front();
    queue_.pop_front();
    return byte;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  int wait = timeoutMs;
  for (;;) {
    std::optional<unsigned char> byte = terminal_.readByte(wait);
    if (byte || !terminal_.continued()) return byte;
    if (onContinued_) onContinued_();
    if (timeoutMs >= 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
  }
}

bool TerminalInput::byteWaiting() {
  if (!queue_.empty()) return true;
  if (auto byte = terminal_.readByte(0)) {
    queue_.push_back(*byte);
    return true;
  }
  return false;
}

void TerminalInput::discardTypeAhead() {
  queue_.clear();
  terminal_.discardInput();
}

std::optional<std::pair<int, int>> TerminalInput::queryCursorPosition(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string read;  // the bytes that came after the request
  std::optional<Reply> reply;

  // Up to the first complete reply, or the deadline.
  while (!reply) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) break;
    auto byte = terminal_.readByte(static_cast<int>(left.count()));
    if (!byte) break;
    read.push_back(static_cast<char>(*byte));
    if (*byte == 'R') reply = lastReply(read, 0);
  }
  // Then what has arrived already: a later reply is the real one.
  if (reply) {
    std::size_t drained = 0;
    while (drained < kMaxDrain) {
      auto byte = terminal_.readByte(0);
      if (!byte) break;
      read.push_back(static_cast<char>(*byte));
      ++drained;
    }
    reply = lastReply(read, 0);
  }

  for (std::size_t i = 0; i < read.size(); ++i) {
    if (reply && i == reply->start) {
      i += reply->size - 1;
      continue;
    }
    queue_.push_back(static_cast<unsigned char>(read[i]));
  }
  if (!reply) return std::nullopt;
  return std::make_pair(reply->row, reply->column);
}

}  // namespace archset
