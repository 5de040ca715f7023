/*
 * Builds the texts of the question and maps a typed line to an answer by one character; asking
 * again is left to the caller.
 */
#include "platform/replace_question.h"

namespace archset {

std::string replaceQuestion(std::string_view shownName) {
  return "replace " + std::string(shownName) + "? [y]es, [n]o, [A]ll, [N]one: ";
}

std::optional<ReplaceAnswer> replaceAnswer(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  // An empty or blank line gives npos, which must not index the line; '\0' sends it to the
  // default, nullopt.
  switch (first == std::string_view::npos ? '\0' : line[first]) {
    case 'y':
    case 'Y':
      return ReplaceAnswer::yes;
    // Case matters for this letter alone: n refuses one file, N all that follow.
    case 'n':
      return ReplaceAnswer::no;
    case 'A':
    case 'a':
      return ReplaceAnswer::all;
    case 'N':
      return ReplaceAnswer::none;
    default:
      return std::nullopt;
  }
}

std::string invalidReplaceAnswer(std::string_view shownLine) {
  return "error:  invalid response [" + std::string(shownLine) + "]";
}

}  // namespace archset
