// The console, the break keys and the run of one archiver on Windows.
#include <windows.h>

#include <new>
#include <string>

#include "archivers/archiver_messages.h"
#include "archivers/win_host.h"
#include "platform/win_std_streams.h"
#include "platform/win_text.h"

namespace archivers {
namespace {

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

// The break keys end the run in order; when the console closes or the
// user logs off, the run is given a few seconds to remove what it made.
BOOL WINAPI onConsoleEvent(DWORD event) {
  noteInterrupt();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (runEnded) WaitForSingleObject(runEnded, 4000);
  }
  return TRUE;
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
  if (runEnded) SetEvent(runEnded);
  return status;
}

}  // namespace archivers
