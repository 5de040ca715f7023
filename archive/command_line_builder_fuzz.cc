// Command lines built from arbitrary configured values: either the line is
// refused, exactly when a value cannot be quoted or the line would be too
// long, or doscmd's own splitter takes it back apart into the command word
// and the arguments, each value whole inside its quotes: the round trip
// covers both programs.
//
// Input: one byte choosing a step of the backup or the restore run, then
// the seven slot values, each as a length byte and that many bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/command_line_builder.h"
#include "archive/runs.h"
#include "doscmd/command_line.h"
#include "lifecycle/run_end.h"
#include "platform/dos_case.h"

namespace {

using namespace archset;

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

  SlotValues values;
  std::size_t at = 1;
  for (std::string& value : values) {
    if (at >= size) break;
    std::size_t length = data[at];
    ++at;
    length = std::min(length, size - at);
    value.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }

  ExternalCommand command = commandFor(step, values);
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

  std::vector<doscmd::Word> words = doscmd::splitCommandLine(line);
  check(words.size() == command.argumentList.size() + 1);
  check(words[0].text == command.commandWord && !words[0].quoted);
  for (std::size_t i = 0; i < command.argumentList.size(); ++i) {
    const CommandArgument& argument = command.argumentList[i];
    const doscmd::Word& word = words[i + 1];
    std::string expected = upperAscii(argument.slotValue.value_or("")) + argument.fixedText;
    check(word.text == expected);
    check(word.quoted == argument.slotValue.has_value());
  }
  return 0;
}
