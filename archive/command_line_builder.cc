/*
 * Turns a command into the one line the interpreter gets, quoting configured values so that they
 * stay data. buildCommandLine checks each value with quotableValue, appends through join and
 * measures the finished line last.
 */
#include "archive/command_line_builder.h"

#include "lifecycle/run_end.h"
#include "platform/dos_case.h"
#include "platform/host_rules.h"

namespace archset {
namespace {

// Appends piece to text, as long as the result stays a text the program can
// hold.
void join(std::string& text, std::string_view piece) {
  // The subtraction cannot wrap: text starts empty and grows only here, so it never exceeds
  // kMaxTextLength.
  if (piece.size() > kMaxTextLength - text.size()) failRun(ErrorCode::illegalFunctionCall);
  text += piece;
}

}  // namespace

QuotingRules hostQuotingRules() {
  return interpreterExpandsPercentInQuotes() ? QuotingRules::expandsPercent : QuotingRules::plain;
}

bool quotableValue(std::string_view value, QuotingRules rules) {
  // The lengths are given because the literal would otherwise be cut short at its NUL, losing the
  // % as well.
  const std::string_view refused = rules == QuotingRules::expandsPercent
                                       ? std::string_view("\"\r\n\0%", 5)
                                       : std::string_view("\"\r\n\0", 4);
  return value.find_first_of(refused) == std::string_view::npos;
}

std::string buildCommandLine(const ExternalCommand& command, QuotingRules rules) {
  std::string line;
  join(line, command.commandWord);
  for (const CommandArgument& argument : command.argumentList) {
    join(line, " ");
    if (!argument.slotValue) {
      join(line, argument.fixedText);
      continue;
    }
    if (!quotableValue(*argument.slotValue, rules)) failRun(ErrorCode::illegalFunctionCall);
    join(line, "\"");
    join(line, upperAscii(*argument.slotValue));
    join(line, argument.fixedText);
    join(line, "\"");
  }
  // MD with a 119-character value makes 2 + 1 + 2 + 119 = 124, which still passes.
  if (line.size() > kMaxCommandLineLength) failRun(ErrorCode::illegalFunctionCall);
  return line;
}

}  // namespace archset
