/*
 * Checks the two decision functions of the signal handling as plain mappings from input to result.
 * Neither test installs a handler or raises a fault, so the test process keeps its own handling.
 */
#include "platform/win_signals.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace archset {
namespace {

TEST(WinSignals, WhatEachControlEventDoes) {
  using enum ControlEvent;
  // Only the break keys depend on the lent flag. Close is tried with both values to show that the
  // flag does not matter there.
  const std::tuple<ControlEvent, bool, ControlAction> cases[] = {
      {ctrlC, false, ControlAction::queueBreakKey},
      {ctrlBreak, false, ControlAction::queueBreakKey},
      {ctrlC, true, ControlAction::leaveToCommand},
      {ctrlBreak, true, ControlAction::leaveToCommand},
      {close, false, ControlAction::endProcess},
      {close, true, ControlAction::endProcess},
      {logoff, true, ControlAction::endProcess},
      {shutdown, false, ControlAction::endProcess},
  };
  for (auto [event, lent, action] : cases)
    EXPECT_EQ(controlActionOf(event, lent), action) << static_cast<int>(event) << " " << lent;
}

TEST(WinSignals, WhichFaultsHaveAReport) {
  EXPECT_EQ(faultKindOf(EXCEPTION_INT_DIVIDE_BY_ZERO), FaultKind::division);
  EXPECT_EQ(faultKindOf(EXCEPTION_FLT_DIVIDE_BY_ZERO), FaultKind::division);
  EXPECT_EQ(faultKindOf(EXCEPTION_INT_OVERFLOW), FaultKind::overflow);
  EXPECT_EQ(faultKindOf(EXCEPTION_FLT_OVERFLOW), FaultKind::overflow);
  EXPECT_EQ(faultKindOf(EXCEPTION_ACCESS_VIOLATION), FaultKind::other);
  // A stack overflow is no arithmetic overflow, despite its name, and gets no report.
  EXPECT_EQ(faultKindOf(EXCEPTION_STACK_OVERFLOW), FaultKind::other);
}

}  // namespace
}  // namespace archset
