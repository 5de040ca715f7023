/*
 * A fake terminal is loaded with bytes, TerminalInput looks for a cursor reply among them, and the
 * rest is drained to see which bytes remain as keys. The table of cases covers what counts as a
 * reply; the single tests after it cover bytes read ahead, discarding and the timeout passed down.
 */
#include "console/terminal_input.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "console/fake_terminal.h"

namespace archset {
namespace {

// Reads with timeout 0 until nothing comes, so queued bytes are returned first and then those
// still in the terminal.
std::string drain(TerminalInput& input) {
  std::string bytes;
  while (auto byte = input.readByte(0))
    bytes.push_back(static_cast<char>(*byte));
  return bytes;
}

struct ReplyCase {
  const char* name;
  std::string arriving;  // what the terminal sends after the request
  std::optional<std::pair<int, int>> position;
  std::string keptAsKeys;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of raw
// escape bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name;
}

class CursorReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(CursorReply, TakesOnlyTheReplyAndKeepsOtherBytesInOrder) {
  const ReplyCase& c = GetParam();
  FakeTerminal terminal;
  terminal.type(c.arriving);
  TerminalInput input(terminal);
  EXPECT_EQ(input.queryCursorPosition(200), c.position);
  EXPECT_EQ(drain(input), c.keptAsKeys);
  // Each wait is the time left of the 200 ms, or 0 once a reply was found; a negative one would
  // wait without limit.
  for (int timeout : terminal.timeouts) {
    EXPECT_GE(timeout, 0);
    EXPECT_LE(timeout, 200);
  }
}

// In ShiftF3TypedBeforeIsAKey, 1;2 ends the waiting, then the bytes already there yield 7;9, which
// replaces it. In EscapeBeforeReplyStays the match fails at the first ESC and succeeds at the
// second.
INSTANTIATE_TEST_SUITE_P(
    Query, CursorReply,
    testing::Values(
        ReplyCase{"ReplyAlone", "\x1b[5;17R", std::make_pair(5, 17), ""},
        ReplyCase{"TypedBeforeAndAfter", "ab\x1b[12;1Rcd", std::make_pair(12, 1), "abcd"},
        ReplyCase{"OtherSequencesStay", "\x1b[A\x1bOP\x1b[24;80R\x1b[3~", std::make_pair(24, 80),
                  "\x1b[A\x1bOP\x1b[3~"},
        ReplyCase{"ShiftF3TypedBeforeIsAKey", "\x1b[1;2R\x1b[7;9R", std::make_pair(7, 9),
                  "\x1b[1;2R"},
        ReplyCase{"EscapeBeforeReplyStays", "\x1b\x1b[2;3R", std::make_pair(2, 3), "\x1b"},
        ReplyCase{"IncompleteReplyIsKept", "x\x1b[5;7", std::nullopt, "x\x1b[5;7"},
        ReplyCase{"NoReply", "", std::nullopt, ""},
        ReplyCase{"TooManyDigitsIsNoReply", "\x1b[12345;1R", std::nullopt, "\x1b[12345;1R"},
        ReplyCase{"MissingNumberIsNoReply", "\x1b[;5R", std::nullopt, "\x1b[;5R"}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// Bytes read before the request came before it: never the reply.
TEST(TerminalInput, QueuedBytesAreNotTakenForTheReply) {
  FakeTerminal terminal;
  terminal.type("\x1b");
  TerminalInput input(terminal);
  ASSERT_TRUE(input.byteWaiting());  // ESC now queued
  terminal.type("[5;7R");
  // The query sees only "[5;7R", which lacks its ESC, and queues it behind the ESC read ahead.
  EXPECT_EQ(input.queryCursorPosition(200), std::nullopt);
  EXPECT_EQ(drain(input), "\x1b[5;7R");
}

TEST(TerminalInput, ByteWaitingKeepsTheByteInOrder) {
  FakeTerminal terminal;
  TerminalInput input(terminal);
  EXPECT_FALSE(input.byteWaiting());
  terminal.type("ab");
  EXPECT_TRUE(input.byteWaiting());
  // Answered from the queue, so b stays in the terminal and cannot overtake a.
  EXPECT_TRUE(input.byteWaiting());
  EXPECT_EQ(terminal.timeouts.back(), 0);
  EXPECT_EQ(drain(input), "ab");
}

TEST(TerminalInput, DiscardDropsQueueAndTerminalBytes) {
  FakeTerminal terminal;
  terminal.type("abc");
  TerminalInput input(terminal);
  ASSERT_TRUE(input.byteWaiting());
  input.discardTypeAhead();
  // By now a is in the queue and bc in the terminal, so both places have to be emptied.
  EXPECT_EQ(terminal.calls, std::vector<std::string>{"discard"});
  EXPECT_EQ(input.readByte(0), std::nullopt);
}

TEST(TerminalInput, ReadPassesTheTimeoutWhenQueueIsEmpty) {
  FakeTerminal terminal;
  TerminalInput input(terminal);
  EXPECT_EQ(input.readByte(-1), std::nullopt);
  EXPECT_EQ(terminal.timeouts, std::vector<int>{-1});
}

}  // namespace
}  // namespace archset
