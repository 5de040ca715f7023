// Any bytes arriving after a cursor position request: the reply taken out,
// if any, is one run of the form ESC [ digits ; digits R with the numbers
// returned, and every other byte is still there to be read, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/fake_terminal.h"
#include "console/terminal_input.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The number written in bytes[from, to) when it is 1 to 4 digits.
int numberIn(const std::string& bytes, std::size_t from, std::size_t to) {
  check(to > from && to - from <= 4);
  int value = 0;
  for (std::size_t i = from; i < to; ++i) {
    check(bytes[i] >= '0' && bytes[i] <= '9');
    value = value * 10 + (bytes[i] - '0');
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace archset;
  if (size < 1) return 0;
  // The first byte: whether one byte was read ahead before the request.
  const bool readAhead = data[0] & 1;
  const std::string arriving(reinterpret_cast<const char*>(data) + 1, size - 1);

  FakeTerminal terminal;
  terminal.type(arriving);
  TerminalInput input(terminal);
  if (readAhead) input.byteWaiting();
  auto position = input.queryCursorPosition(200);
  std::string kept;
  while (auto byte = input.readByte(0))
    kept.push_back(static_cast<char>(*byte));

  if (!position) {
    check(kept == arriving);
    return 0;
  }
  // What was taken out: one run, with everything before and after it kept.
  // Where equal bytes meet, the split is not unique; one of the splits must
  // show a reply.
  check(kept.size() < arriving.size());
  const std::size_t taken = arriving.size() - kept.size();
  std::size_t start = 0;
  while (start < kept.size() && kept[start] == arriving[start])
    ++start;
  bool found = false;
  for (std::size_t s = start + 1; s-- > 0 && !found;) {
    if (arriving.compare(0, s, kept, 0, s) != 0) continue;
    if (arriving.compare(s + taken, std::string::npos, kept, s, std::string::npos) != 0) continue;
    std::string run = arriving.substr(s, taken);
    if (run.size() < 6 || run[0] != '\x1b' || run[1] != '[' || run.back() != 'R') continue;
    std::size_t semicolon = run.find(';');
    if (semicolon == std::string::npos) continue;
    if (readAhead && s == 0) continue;  // the byte read ahead is never part of it
    check(numberIn(run, 2, semicolon) == position->first);
    check(numberIn(run, semicolon + 1, run.size() - 1) == position->second);
    found = true;
  }
  check(found);
  return 0;
}
