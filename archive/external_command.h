#pragma once

#include <optional>
#include <string>
#include <vector>

namespace archset {

// One argument of an external command: fixed text alone, a configured value
// alone, or a value directly followed by fixed text. A value never follows
// fixed text, and no argument holds two values.
struct CommandArgument {
  std::optional<std::string> slotValue;  // a configured value, as stored
  std::string fixedText;                 // follows the value; may be empty
};

// One command handed to the command interpreter: a built-in command (DEL,
// MD, COPY) or an archiver's file name, and its arguments in order.
struct ExternalCommand {
  std::string commandWord;
  std::vector<CommandArgument> argumentList;
};

}  // namespace archset
