#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doscmd {

// One argument of a command line.
struct Word {
  std::string text;     // the bytes, its double quotes removed
  bool quoted = false;  // it began inside double quotes: always data, never a switch

  bool operator==(const Word&) const = default;
};

// Splits a command line into words. Blanks (space, tab) separate words; a
// double quote opens or closes a quoted part, in which blanks are part of
// the word; the quotes themselves are removed, and a quote left open runs
// to the end of the line. `""` is an empty word. Every other byte, CR, LF
// and the bytes the DOS command interpreter would treat as pipes,
// redirections, variables or separators included, is an ordinary byte of
// a word.
std::vector<Word> splitCommandLine(std::string_view line);

// A word that can be a switch: one that does not begin in quotes and begins
// with the switch character.
bool isSwitch(const Word& word, char switchChar);

// The first word of `words` that is a switch; null when none is.
const Word* firstSwitch(const std::vector<Word>& words, char switchChar);

}  // namespace doscmd
