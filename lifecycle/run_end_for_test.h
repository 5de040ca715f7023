#pragma once

// Test-only: how a piece of code ended the run.

#include <utility>

#include "lifecycle/run_end.h"

namespace archset {

// The RunEnd that call raised, or the normal end (code none) when it
// returned.
template <class Call>
RunEnd runEndOf(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const RunEnd& end) {
    return end;
  }
  return RunEnd{};
}

// Its code alone.
template <class Call>
ErrorCode endCodeOf(Call&& call) {
  return runEndOf(std::forward<Call>(call)).code;
}

}  // namespace archset
