/*
 * Records the console's modes, colours, cursor and code pages and puts them back on request.
 * noteConsoleStart() fills one shared record that the other two functions only read, so the state
 * can be put back repeatedly; before it has run, putConsoleStartBack() does nothing and
 * consoleOutput() gives null.
 */
#include "platform/win_console_state.h"

#include <windows.h>

#include <atomic>

namespace archset {
namespace {

struct StartState {
  std::atomic<bool> noted{false};
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  bool inputIsConsole = false;
  bool outputIsConsole = false;
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursor{};
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
};
StartState start;

// The console's own output, for a process whose standard output is
// redirected; null when it has no console.
HANDLE openConsoleOutput() {
  // CONOUT$ names the console's active screen buffer wherever standard output points; read access
  // is needed to query its mode.
  HANDLE handle = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  DWORD mode = 0;
  if (!::GetConsoleMode(handle, &mode)) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

void noteConsoleStart() {
  start.input = ::GetStdHandle(STD_INPUT_HANDLE);
  start.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  start.inputIsConsole = ::GetConsoleMode(start.input, &start.inputMode) != 0;
  start.outputIsConsole = ::GetConsoleMode(start.output, &start.outputMode) != 0;
  if (!start.outputIsConsole) {
    if (HANDLE own = openConsoleOutput()) {
      // This handle stays open, since consoleOutput() hands it out later.
      start.output = own;
      start.outputIsConsole = ::GetConsoleMode(start.output, &start.outputMode) != 0;
    }
  }
  if (start.outputIsConsole) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(start.output, &info)) start.attributes = info.wAttributes;
    ::GetConsoleCursorInfo(start.output, &start.cursor);
  }
  start.inputCodePage = ::GetConsoleCP();
  start.outputCodePage = ::GetConsoleOutputCP();
  // Set last, so that whoever sees it true also sees the fields filled.
  start.noted = true;
}

void putConsoleStartBack() {
  if (!start.noted) return;
  if (start.inputIsConsole) ::SetConsoleMode(start.input, start.inputMode);
  if (start.outputIsConsole) {
    ::SetConsoleMode(start.output, start.outputMode);
    ::SetConsoleTextAttribute(start.output, start.attributes);
    // A real cursor size is at least 1, so 0 means it was never read.
    if (start.cursor.dwSize != 0) ::SetConsoleCursorInfo(start.output, &start.cursor);
  }
  // Code page 0 means the query failed, so there is nothing to put back.
  if (start.inputCodePage != 0) ::SetConsoleCP(start.inputCodePage);
  if (start.outputCodePage != 0) ::SetConsoleOutputCP(start.outputCodePage);
}

void* consoleOutput() {
  return start.noted && start.outputIsConsole ? start.output : nullptr;
}

}  // namespace archset
