/*
 * Cuts a line into words in one pass, noting for each whether it began with a quote, which later
 * decides if it can be a switch.
 */
#include "doscmd/command_line.h"

namespace doscmd {

std::vector<Word> splitCommandLine(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i == line.size()) return words;
    Word word;
    // Only the first byte counts: `"-EX"` is data, `-"EX"` still a switch.
    word.quoted = line[i] == '"';
    bool inQuotes = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        inQuotes = !inQuotes;
      } else if (!inQuotes && (c == ' ' || c == '\t')) {
        break;
      } else {
        word.text.push_back(c);
      }
    }
    words.push_back(std::move(word));
  }
}

bool isSwitch(const Word& word, char switchChar) {
  return !word.quoted && !word.text.empty() && word.text[0] == switchChar;
}

const Word* firstSwitch(const std::vector<Word>& words, char switchChar) {
  for (const Word& word : words) {
    if (isSwitch(word, switchChar)) return &word;
  }
  // A non-null result points into `words` and lasts only as long as that vector is unchanged.
  return nullptr;
}

}  // namespace doscmd
