#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace archset {

// The question an archiver asks before it replaces a file that was there
// before, and its answers, the same in doscmd's PKUNZIP and in PKUNZIP.EXE.
enum class ReplaceAnswer {
  yes,
  no,
  all,          // yes, and for every file after it
  none,         // no, and for every file after it
  interrupted,  // a break came while the question waited
};

// "replace NAME? [y]es, [n]o, [A]ll, [N]one: ", the name as a message shows
// it (printableName).
std::string replaceQuestion(std::string_view shownName);

// What a typed line answers: its first character after blanks, y or Y, n,
// A or a, N. nullopt for anything else: the question is asked again.
std::optional<ReplaceAnswer> replaceAnswer(std::string_view line);

// The line that says a typed line answers nothing, the line as a message
// shows it.
std::string invalidReplaceAnswer(std::string_view shownLine);

}  // namespace archset
