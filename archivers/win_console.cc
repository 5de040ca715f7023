// The console, the break keys and the run of one archiver on Windows.
#include <windows.h>

#include <new>
#include <string>

#include "archivers/archiver_messages.h"
#include "archivers/win_command_log.h"
#include "archivers/win_host.h"
#include "platform/win_std_streams.h"
#include "platform/win_text.h"

namespace archivers {
namespace {

// doscmd's own text on Unix.
constexpr std::string_view kPressAnyKey = "Press any key to continue . . .";

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

class WindowsConsole final : public ArchiverConsole {
 public:
  void write(std::string_view bytes) override {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (isConsole(out)) {
      std::wstring wide = archset::wideFromUtf8(bytes);
      DWORD done = 0;
      WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
      return;
    }
    archset::writeStandardHandle(bytes);
  }

  std::optional<std::string> readLine() override {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::string line;
    if (isConsole(in)) {
      wchar_t buffer[512];
      std::wstring wide;
      for (;;) {
        DWORD got = 0;
        if (!ReadConsoleW(in, buffer, 512, &got, nullptr) || got == 0) return std::nullopt;
        wide.append(buffer, got);
        if (wide.back() == L'\n') break;
      }
      line = archset::utf8FromWide(wide);
    } else {
      for (;;) {
        char byte = 0;
        DWORD got = 0;
        if (!ReadFile(in, &byte, 1, &got, nullptr) || got == 0) {
          if (line.empty()) return std::nullopt;
          break;
        }
        if (byte == '\n') break;
        line += byte;
      }
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    return line;
  }
};

HANDLE runEnded = nullptr;
// Set when the console closes or the session ends: nobody is left to
// press a key.
HANDLE consoleGone = nullptr;
// Set by a break key: one typed while a key is awaited is that key, also
// where the console hands the break keys over as events, never as keys.
HANDLE breakTyped = nullptr;

// The break keys end the run in order; when the console closes or the
// user logs off, the run is given a few seconds to remove what it made.
BOOL WINAPI onConsoleEvent(DWORD event) {
  noteInterrupt();
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && breakTyped) SetEvent(breakTyped);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (consoleGone) SetEvent(consoleGone);
    if (runEnded) WaitForSingleObject(runEnded, 4000);
  }
  return TRUE;
}

// A key that makes no character and no move of its own: a shift key or a
// lock.
bool isShiftOrLock(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// Whether the console can be seen: a task that the Task Scheduler runs
// whether or not anyone is logged on (as SYSTEM, say), or a service, has a
// console on a window station that no one sees, and nobody could press a
// key there.
bool onVisibleWindowStation() {
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  if (!station ||
      !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return true;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// Whether a failure's message is on the screen with a key to be typed:
// standard input and output are both a console that can be seen.
bool interactive() {
  return isConsole(GetStdHandle(STD_INPUT_HANDLE)) &&
         isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) && onVisibleWindowStation();
}

// After a failed run on the console, "Press any key to continue . . ."
// and a key, so that the message is read before the caller goes on (a
// backup clears the screen at its end). A break key is a key here; the
// console closing ends the wait. The keys typed before the prompt do not
// count. The console's input mode is put back.
void pauseAfterFailure() {
  if (!interactive()) return;
  if (consoleGone && WaitForSingleObject(consoleGone, 0) == WAIT_OBJECT_0) return;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(in, &mode)) return;
  // No line editing, no echo, and Ctrl-C a key like the others.
  SetConsoleMode(in, 0);
  FlushConsoleInputBuffer(in);
  if (breakTyped) ResetEvent(breakTyped);  // a break of the run itself is no key
  windowsConsole().write(std::string(kPressAnyKey));
  HANDLE waits[3] = {in, consoleGone, breakTyped};
  const DWORD count = consoleGone && breakTyped ? 3 : 1;
  for (;;) {
    if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got)) break;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !isShiftOrLock(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  SetConsoleMode(in, mode);
  windowsConsole().write(kLineEnd);
}

// The program's name, for messages: its file's name without ".EXE".
std::string programName() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring_view name(path, length < MAX_PATH ? length : 0);
  if (std::size_t slash = name.find_last_of(L"\\/"); slash != std::wstring_view::npos)
    name.remove_prefix(slash + 1);
  if (std::size_t dot = name.rfind(L'.'); dot != std::wstring_view::npos) name = name.substr(0, dot);
  return archset::utf8FromWide(name);
}

}  // namespace

ArchiverConsole& windowsConsole() {
  static WindowsConsole console;
  return console;
}

int runOnWindows(ArchiverProgram program) {
  // A drive with no disk is an error to report, not a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  runEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  consoleGone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  breakTyped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  int status = kDone;
  try {
    status = program(windowsFiles(), windowsConsole(),
                     programArguments(archset::utf8FromWide(GetCommandLineW())));
  } catch (const std::bad_alloc&) {
    windowsConsole().write(std::string(kInsufficientMemory) + std::string(kLineEnd));
    status = kArchiverFailed;
  }
  removeLeftTemporaries();
  // As doscmd does on Unix: the key first, then the line of the run.
  if (status != kDone) pauseAfterFailure();
  logRun(programName(), status);
  if (runEnded) SetEvent(runEnded);
  return status;
}

}  // namespace archivers
