// Command lines built from arbitrary configured values: either the line is
// refused, exactly when a value cannot be quoted or the line would be too
// long, or it splits back, by the interpreter's quoting rule, into the
// command word and the arguments, each value whole inside its quotes.
//
// Input: one byte choosing a step of the backup or the restore run, then
// the seven slot values, each as a length byte and that many bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/backup_run.h"
#include "archive/command_line.h"
#include "archive/restore_run.h"
#include "archive/upper_ascii.h"
#include "lifecycle/run_end.h"

namespace {

using namespace archset;

struct Piece {
  std::string text;
  bool quoted = false;
};

// Splits at blanks outside double quotes. A piece is either bare text
// without quotes or one quoted run ("...") and then a blank or the end;
// anything else is a fault of the line.
std::vector<Piece> split(const std::string& line) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  for (;;) {
    Piece piece;
    if (at < line.size() && line[at] == '"') {
      std::size_t close = line.find('"', at + 1);
      if (close == std::string::npos) std::abort();
      piece = {line.substr(at + 1, close - at - 1), true};
      at = close + 1;
    } else {
      std::size_t end = std::min(line.find(' ', at), line.size());
      piece = {line.substr(at, end - at), false};
      if (piece.text.find('"') != std::string::npos) std::abort();
      at = end;
    }
    pieces.push_back(piece);
    if (at == line.size()) return pieces;
    if (line[at] != ' ') std::abort();
    ++at;
  }
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<RunStep>& backup = backupSteps();
  const std::vector<RunStep>& restore = restoreSteps();
  std::size_t choice = data[0] % (backup.size() + restore.size());
  const RunStep& step = choice < backup.size() ? backup[choice] : restore[choice - backup.size()];

  PathSet paths;
  std::size_t at = 1;
  for (int slot = 1; slot <= PathSet::slotCount && at < size; ++slot) {
    std::size_t length = data[at];
    ++at;
    length = std::min(length, size - at);
    paths.slot(slot).assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }

  ExternalCommand command = commandFor(step, paths);
  bool carried = true;
  std::size_t length = command.commandWord.size();
  for (const CommandArgument& argument : command.argumentList) {
    length += 1 + argument.fixedText.size();
    if (argument.slotValue) {
      length += 2 + argument.slotValue->size();
      carried = carried && quotableValue(*argument.slotValue);
    }
  }
  bool fits = length <= kMaxCommandLineLength;

  std::string line;
  try {
    line = buildCommandLine(command);
  } catch (const RunEnd& end) {
    check(end.code == ErrorCode::illegalFunctionCall);
    check(!carried || !fits);
    return 0;
  }
  check(carried && fits);
  check(line.size() == length);

  std::vector<Piece> pieces = split(line);
  check(pieces.size() == command.argumentList.size() + 1);
  check(pieces[0].text == command.commandWord && !pieces[0].quoted);
  for (std::size_t i = 0; i < command.argumentList.size(); ++i) {
    const CommandArgument& argument = command.argumentList[i];
    const Piece& piece = pieces[i + 1];
    std::string expected = upperAscii(argument.slotValue.value_or("")) + argument.fixedText;
    check(piece.text == expected);
    check(piece.quoted == argument.slotValue.has_value());
  }
  return 0;
}
