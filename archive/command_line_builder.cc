#include "archive/command_line_builder.h"

#include "platform/dos_case.h"
#include "lifecycle/run_end.h"

namespace archset {
namespace {

// Appends piece to text, as long as the result stays a text the program can
// hold.
void join(std::string& text, std::string_view piece) {
  if (piece.size() > kMaxTextLength - text.size()) failRun(ErrorCode::illegalFunctionCall);
  text += piece;
}

}  // namespace

bool quotableValue(std::string_view value) {
  return value.find_first_of(std::string_view("\"\r\n\0", 4)) == std::string_view::npos;
}

std::string buildCommandLine(const ExternalCommand& command) {
  std::string line;
  join(line, command.commandWord);
  for (const CommandArgument& argument : command.argumentList) {
    join(line, " ");
    if (!argument.slotValue) {
      join(line, argument.fixedText);
      continue;
    }
    if (!quotableValue(*argument.slotValue)) failRun(ErrorCode::illegalFunctionCall);
    join(line, "\"");
    join(line, upperAscii(*argument.slotValue));
    join(line, argument.fixedText);
    join(line, "\"");
  }
  if (line.size() > kMaxCommandLineLength) failRun(ErrorCode::illegalFunctionCall);
  return line;
}

}  // namespace archset
