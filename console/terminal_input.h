#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "platform/terminal.h"

namespace archset {

// The keys typed at the terminal, with a queue in front of it: bytes that
// were read ahead (while waiting for a cursor position reply, or to see
// whether a key is waiting) are handed out first and in the order they
// came, so that no typed byte is lost.
class TerminalInput {
 public:
  // terminal must outlive this object.
  explicit TerminalInput(Terminal& terminal) : terminal_(terminal) {}

  // Called when the program has gone on after a stop while readByte waits
  // (Terminal::continued), before the wait goes on.
  void setContinuedHandler(std::function<void()> handler) { onContinued_ = std::move(handler); }

  // The next byte: the queue first, then the terminal, waiting at most
  // timeoutMs milliseconds (negative: no limit). nullopt when none came.
  std::optional<unsigned char> readByte(int timeoutMs);

  // Whether a byte can be read without waiting.
  bool byteWaiting();

  // Drops every byte typed and not yet read: the queue and the terminal's.
  void discardTypeAhead();

  // Reads the terminal's reply to a cursor position request (ESC [ row ;
  // column R) that the caller has just written, for at most timeoutMs
  // milliseconds. The bytes already queued came before the request and are
  // never taken for the reply. The reply is the last complete one among the
  // bytes that have arrived once the first one is read: a key that sends the
  // same form (Shift-F3 sends ESC [ 1 ; 2 R) and was typed before the request
  // arrives ahead of the real reply. Only the reply is taken out; every other
  // byte read stays queued, in order. nullopt, with every byte read queued,
  // when no reply came in time. Row and column as the terminal counts them,
  // from 1.
  std::optional<std::pair<int, int>> queryCursorPosition(int timeoutMs);

 private:
  Terminal& terminal_;
  std::deque<unsigned char> queue_;
  std::function<void()> onContinued_;
};

}  // namespace archset
