/*
 * Converts between UTF-16 and the two byte encodings, and splits the program name off a command
 * line. The four public conversions only choose the code page for toWide() or fromWide(), which
 * measure first and then convert.
 */
#include "platform/win_text.h"

#include <windows.h>

namespace archset {
namespace {

std::wstring toWide(unsigned codePage, std::string_view text) {
  // The API takes a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  int length = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string fromWide(unsigned codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // CP_UTF8 requires the last two arguments to be null.
  int length = ::WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::wstring wideFromUtf8(std::string_view text) {
  return toWide(CP_UTF8, text);
}

std::string utf8FromWide(std::wstring_view text) {
  return fromWide(CP_UTF8, text);
}

std::wstring wideFromProgramBytes(std::string_view bytes) {
  return toWide(kProgramCodePage, bytes);
}

std::string programBytesFromWide(std::wstring_view text) {
  return fromWide(kProgramCodePage, text);
}

std::wstring_view tailAfterProgramName(std::wstring_view commandLine) {
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine[0] == L'"') {
    // The search starts at 1 to skip the opening quote. An unclosed quote takes the whole line as
    // the name and leaves an empty tail.
    end = commandLine.find(L'"', 1);
    end = end == std::wstring_view::npos ? commandLine.size() : end + 1;
  } else {
    end = commandLine.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = commandLine.size();
  }
  // end is at most the size, so substr() cannot throw. The result points into the caller's text
  // and is valid only as long as that is.
  return commandLine.substr(end);
}

}  // namespace archset
