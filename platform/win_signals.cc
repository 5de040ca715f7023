/*
 * Takes over console control events and processor faults, and decides what each does. The system
 * calls the callbacks without a context pointer, so the reports, the saved start state and the
 * flags live at namespace scope and WinSignals has no fields of its own. Control events go through
 * controlActionOf() and arithmetic faults through faultKindOf(); the fatal ones meet in
 * endProcess(). The constructor stores the report texts, so it has to run before take() installs
 * the handlers; lend() and takeBack() then bracket a command, and release() undoes take().
 */
#include "platform/win_signals.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/location_digits.h"
#include "platform/win_console_state.h"
#include "platform/win_file.h"
#include "platform/win_process.h"
#include "platform/win_std_streams.h"

namespace archset {
namespace {

constexpr UINT kProgramErrorMode =
    SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;

// A fixed buffer filled ahead of time, so that a fault handler can read the text without
// allocating. Text past 128 bytes is cut off: a lead of 200 bytes keeps its first 128.
struct FaultReport {
  char lead[128];
  std::size_t size = 0;

  void set(std::string_view text) {
    size = std::min(text.size(), sizeof lead);
    text.copy(lead, size);
  }
  std::string_view text() const { return {lead, size}; }
};
FaultReport divisionReport, overflowReport;

struct StartState {
  bool taken = false;
  UINT errorMode = 0;
  LPTOP_LEVEL_EXCEPTION_FILTER filter = nullptr;
  PVOID vectoredHandler = nullptr;
};
StartState startState;
// Both flags are atomic because the system runs the control handler on a thread of its own.
std::atomic<bool> lent{false};
std::atomic<bool> ending{false};

// The break key as the keyboard would deliver it, put into the console's
// input buffer.
void queueBreakKey(ControlEvent event) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = TRUE;
  key.wRepeatCount = 1;
  key.dwControlKeyState = LEFT_CTRL_PRESSED;
  // Ctrl-C carries character 3 as a typed one does; for Ctrl-Break the character stays 0 from the
  // initialization, and the key code alone tells it.
  if (event == ControlEvent::ctrlBreak) {
    key.wVirtualKeyCode = VK_CANCEL;
  } else {
    key.wVirtualKeyCode = 'C';
    key.uChar.UnicodeChar = 3;
  }
  DWORD written = 0;
  ::WriteConsoleInputW(::GetStdHandle(STD_INPUT_HANDLE), &record, 1, &written);
}

// Ends what the program started, puts the console back and ends the
// process with code; the first caller only, from any thread.
[[noreturn]] void endProcess(UINT code, std::string_view report = {},
                             const void* faultAddress = nullptr) {
  // exchange() returns false to one caller only. Later ones wait here, so the cleanup is not run
  // twice and no second report mixes with the first.
  if (ending.exchange(true)) {
    for (;;)
      ::Sleep(INFINITE);  // another thread is ending the process
  }
  // TerminateProcess runs no destructors, so the cleanup is done by hand. The command goes first,
  // so that it no longer uses the console while that is put back, and the report is written last,
  // on the restored console.
  endCommandsAtOnce();
  removeReplacementAtOnce();
  putConsoleStartBack();
  if (!report.empty()) {
    // Relative to the image base, the location does not depend on where the program was loaded.
    // With the base at 0x140000000 and a fault at 0x140012345 the offset is 0x12345, passed on as
    // the halves 0x0001 and 0x2345.
    auto offset = reinterpret_cast<std::uintptr_t>(faultAddress) -
                  reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
    char address[9];
    writeLocationDigits(address, static_cast<std::uint16_t>(offset >> 16),
                        static_cast<std::uint16_t>(offset));
    writeStandardHandle(report);
    writeStandardHandle(std::string_view(address, sizeof address));
    writeStandardHandle("\r\n");
  }
  ::TerminateProcess(::GetCurrentProcess(), code);
  for (;;)
    ::Sleep(INFINITE);
}

BOOL WINAPI onControlEvent(DWORD type) {
  ControlEvent event;
  switch (type) {
    case CTRL_C_EVENT:
      event = ControlEvent::ctrlC;
      break;
    case CTRL_BREAK_EVENT:
      event = ControlEvent::ctrlBreak;
      break;
    case CTRL_CLOSE_EVENT:
      event = ControlEvent::close;
      break;
    case CTRL_LOGOFF_EVENT:
      event = ControlEvent::logoff;
      break;
    case CTRL_SHUTDOWN_EVENT:
      event = ControlEvent::shutdown;
      break;
    default:
      // FALSE passes the event on to the next handler; TRUE below marks it as handled and keeps
      // the system from ending the process.
      return FALSE;
  }
  switch (controlActionOf(event, lent)) {
    case ControlAction::queueBreakKey:
      queueBreakKey(event);
      return TRUE;
    case ControlAction::leaveToCommand:
      return TRUE;
    case ControlAction::endProcess:
      endProcess(STATUS_CONTROL_C_EXIT);
  }
  return TRUE;
}

LONG CALLBACK onArithmeticFault(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  // endProcess() does not return, so the first two cases cannot fall through.
  switch (faultKindOf(record->ExceptionCode)) {
    case FaultKind::division:
      endProcess(0, divisionReport.text(), record->ExceptionAddress);
    case FaultKind::overflow:
      endProcess(0, overflowReport.text(), record->ExceptionAddress);
    case FaultKind::other:
      break;
  }
  return EXCEPTION_CONTINUE_SEARCH;  // C++ exceptions among them
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
  endProcess(exception->ExceptionRecord->ExceptionCode);
}

}  // namespace

ControlAction controlActionOf(ControlEvent event, bool lentToCommand) {
  switch (event) {
    case ControlEvent::ctrlC:
    case ControlEvent::ctrlBreak:
      return lentToCommand ? ControlAction::leaveToCommand : ControlAction::queueBreakKey;
    case ControlEvent::close:
    case ControlEvent::logoff:
    case ControlEvent::shutdown:
      return ControlAction::endProcess;
  }
  // Reached only by a value outside the enumerators.
  return ControlAction::endProcess;
}

FaultKind faultKindOf(unsigned long exceptionCode) {
  switch (exceptionCode) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      return FaultKind::division;
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_OVERFLOW:
      return FaultKind::overflow;
    default:
      return FaultKind::other;
  }
}

WinSignals::WinSignals(std::string_view divisionLead, std::string_view overflowLead) {
  divisionReport.set(divisionLead);
  overflowReport.set(overflowLead);
}

void WinSignals::take() {
  // SetErrorMode returns the mode it replaces, which is how the start's mode is learned. The
  // second call adds the start's own flags again: a start mode of 0x0004 ends up as 0x8007.
  startState.errorMode = ::SetErrorMode(kProgramErrorMode);
  ::SetErrorMode(startState.errorMode | kProgramErrorMode);
  startState.vectoredHandler = ::AddVectoredExceptionHandler(1, onArithmeticFault);
  startState.filter = ::SetUnhandledExceptionFilter(onUnhandledException);
  ::SetConsoleCtrlHandler(onControlEvent, TRUE);
  startState.taken = true;
}

void WinSignals::lend() {
  // Set before the error mode changes, and cleared last in takeBack(), so that a break during
  // either change is left to the command.
  lent = true;
  ::SetErrorMode(startState.errorMode);
}

void WinSignals::takeBack() {
  ::SetErrorMode(startState.errorMode | kProgramErrorMode);
  lent = false;
}

void WinSignals::release() {
  // Makes a call without take(), or a second call, do nothing; otherwise start values that were
  // never saved could be put in force.
  if (!startState.taken) return;
  ::SetConsoleCtrlHandler(onControlEvent, FALSE);
  ::SetUnhandledExceptionFilter(startState.filter);
  if (startState.vectoredHandler) ::RemoveVectoredExceptionHandler(startState.vectoredHandler);
  ::SetErrorMode(startState.errorMode);
  startState.taken = false;
}

}  // namespace archset
