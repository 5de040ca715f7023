// Starts a program in this console as a test needs it, and says what the
// console holds when it has ended:
//   win_console_probe [-u NAME]... [-e NAME=VALUE]... [-c FOLDER] [-o FILE]
//                     -- PROGRAM [ARGUMENT]...
// -u leaves the entries named NAME (in any case) out of the probe's own
// environment, -e adds an entry; the program gets exactly the result.
// -c FOLDER is its current folder (else the probe's). It shares the probe's
// console and standard handles, and the probe waits for it. -o FILE: then
// the console's window, read back cell by cell (ReadConsoleOutputW), goes
// to FILE in UTF-8, a line per line, blanks at the ends taken away; and the
// cursor's line and column (from 1) last. Exits with the program's exit
// code; 99 when the arguments are wrong or the program cannot be started.
// A Ctrl-C or Ctrl-Break at the console is the program's: the probe
// ignores it.
#include <windows.h>

#include <shellapi.h>

#include <cwctype>
#include <fstream>
#include <string>
#include <vector>

namespace {

BOOL WINAPI ignoreControlEvent(DWORD) {
  return TRUE;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

bool sameName(const std::wstring& entry, const std::wstring& name) {
  if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::towupper(entry[i]) != std::towupper(name[i])) return false;
  }
  return true;
}

// The argument as the C runtime of the program splits it back.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  return L"\"" + argument + L"\"";
}

void writeConsole(const std::wstring& file) {
  HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::ofstream out(file.c_str(), std::ios::binary);
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(console, &info)) return;
  const SMALL_RECT window = info.srWindow;
  const int width = window.Right - window.Left + 1;
  const int height = window.Bottom - window.Top + 1;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width * height));
  SMALL_RECT area = window;
  ::ReadConsoleOutputW(console, cells.data(), COORD{static_cast<SHORT>(width),
                                                    static_cast<SHORT>(height)},
                       COORD{0, 0}, &area);
  for (int line = 0; line < height; ++line) {
    std::wstring text;
    for (int column = 0; column < width; ++column)
      text.push_back(cells[static_cast<std::size_t>(line * width + column)].Char.UnicodeChar);
    text.erase(text.find_last_not_of(L' ') + 1);
    out << utf8(text) << '\n';
  }
  out << info.dwCursorPosition.Y - window.Top + 1 << ' ' << info.dwCursorPosition.X - window.Left + 1
      << '\n';
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv) return 99;
  std::vector<std::wstring> leftOut, added;
  std::wstring folder, cells;
  int i = 1;
  for (; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (option == L"--") break;
    if (i + 1 >= argc) return 99;
    if (option == L"-u") leftOut.push_back(argv[++i]);
    else if (option == L"-e") added.push_back(argv[++i]);
    else if (option == L"-c") folder = argv[++i];
    else if (option == L"-o") cells = argv[++i];
    else return 99;
  }
  if (++i >= argc) return 99;

  std::wstring block;
  wchar_t* own = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry; entry += std::wstring(entry).size() + 1) {
    bool kept = true;
    for (const std::wstring& name : leftOut)
      kept = kept && !sameName(entry, name);
    if (kept) block.append(entry).push_back(L'\0');
  }
  ::FreeEnvironmentStringsW(own);
  for (const std::wstring& entry : added)
    block.append(entry).push_back(L'\0');
  block.push_back(L'\0');

  const std::wstring program = argv[i];
  std::wstring commandLine = quoted(program);
  for (++i; i < argc; ++i)
    commandLine.append(L" ").append(quoted(argv[i]));

  ::SetConsoleCtrlHandler(ignoreControlEvent, TRUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, block.data(),
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
    return 99;
  }
  ::CloseHandle(started.hThread);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 99;
  ::GetExitCodeProcess(started.hProcess, &code);
  ::CloseHandle(started.hProcess);
  if (!cells.empty()) writeConsole(cells);
  return static_cast<int>(code);
}
