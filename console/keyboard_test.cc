/*
 * Checks how ConsoleEventKeyboard turns console key events into keys, with a queue in place of the
 * console. Each test fills the queue, builds a keyboard on it and compares what it reads. Most
 * depends on the repeat count: one event can mean several keys, so keys may remain after the queue
 * is empty.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/console_keys.h"

namespace archset {
namespace {

// Console events queued in advance, read in order.
class FakeConsoleKeys final : public ConsoleKeys {
 public:
  std::deque<ConsoleKeyEvent> events;

  std::optional<ConsoleKeyEvent> readEvent() override {
    // An empty queue counts as the end of input, so readKey() gives nullopt instead of waiting.
    if (events.empty()) return std::nullopt;
    ConsoleKeyEvent event = events.front();
    events.pop_front();
    return event;
  }
  bool eventWaiting() override { return !events.empty(); }
  void discardEvents() override { events.clear(); }
};

constexpr std::uint16_t kVkShift = 0x10;

// The letter must be lower case: the key code is made from its upper-case form, so 'x' gives 0x58.
ConsoleKeyEvent typed(char letter, std::uint16_t repeatCount = 1) {
  return {true, static_cast<std::uint16_t>(letter - 'a' + 'A'), 0, static_cast<char16_t>(letter),
          repeatCount};
}

ConsoleKeyEvent released(char letter) {
  ConsoleKeyEvent event = typed(letter);
  event.keyDown = false;
  return event;
}

TEST(ConsoleEventKeyboard, SkipsEventsThatAreNoKey) {
  FakeConsoleKeys keys;
  // Neither the Shift press, which carries no character, nor the release of a may give a key.
  keys.events = {{true, kVkShift, console_state::kShift, 0, 1}, released('a'), typed('b')};
  ConsoleEventKeyboard keyboard(keys);
  EXPECT_EQ(keyboard.readKey(), Key::character('b'));
  EXPECT_EQ(keyboard.readKey(), std::nullopt);
}

TEST(ConsoleEventKeyboard, RepeatedEventGivesItsKeyAsOften) {
  FakeConsoleKeys keys;
  keys.events = {typed('x', 3), typed('y')};
  ConsoleEventKeyboard keyboard(keys);
  EXPECT_EQ(keyboard.readKey(), Key::character('x'));
  EXPECT_EQ(keyboard.readKey(), Key::character('x'));
  EXPECT_EQ(keyboard.readKey(), Key::character('x'));
  EXPECT_EQ(keyboard.readKey(), Key::character('y'));
  EXPECT_EQ(keyboard.readKey(), std::nullopt);
}

TEST(ConsoleEventKeyboard, KeyIsWaitingWhileRepeatsRemain) {
  FakeConsoleKeys keys;
  keys.events = {typed('x', 2)};
  ConsoleEventKeyboard keyboard(keys);
  EXPECT_TRUE(keyboard.keyWaiting());
  EXPECT_EQ(keyboard.readKey(), Key::character('x'));
  // The only event has been taken, so the second x must come from the keyboard's own count.
  EXPECT_TRUE(keys.events.empty());
  EXPECT_TRUE(keyboard.keyWaiting());
  EXPECT_EQ(keyboard.readKey(), Key::character('x'));
  EXPECT_FALSE(keyboard.keyWaiting());
}

TEST(ConsoleEventKeyboard, DiscardingTypeAheadDropsPendingRepeats) {
  FakeConsoleKeys keys;
  keys.events = {typed('x', 4), typed('y')};
  ConsoleEventKeyboard keyboard(keys);
  EXPECT_EQ(keyboard.readKey(), Key::character('x'));
  // Three x and the y are still unread here; z must be the next key all the same.
  keyboard.discardTypeAhead();
  EXPECT_FALSE(keyboard.keyWaiting());
  keys.events = {typed('z')};
  EXPECT_EQ(keyboard.readKey(), Key::character('z'));
}

}  // namespace
}  // namespace archset
