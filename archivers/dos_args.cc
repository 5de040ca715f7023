/*
 * Cuts a raw line into arguments with a scan that flips a flag at each double quote.
 * programArguments passes over the first word in the same way and leaves the rest to
 * splitArguments, whose quoted mark isOption relies on.
 */
#include "archivers/dos_args.h"

namespace archivers {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<Argument> splitArguments(std::string_view line) {
  std::vector<Argument> arguments;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && isBlank(line[i]))
      ++i;
    if (i == line.size()) break;
    Argument argument;
    // Only a quote at the very start counts: -"EX" gives the text -EX with quoted false, and so is
    // still an option.
    argument.quoted = line[i] == '"';
    bool inQuotes = false;
    for (; i < line.size() && (inQuotes || !isBlank(line[i])); ++i) {
      if (line[i] == '"') {
        inQuotes = !inQuotes;
      } else {
        argument.text += line[i];
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<Argument> programArguments(std::string_view line) {
  // The program's name ends at the first blank outside quotes.
  std::size_t i = 0;
  bool inQuotes = false;
  for (; i < line.size() && (inQuotes || !isBlank(line[i])); ++i) {
    if (line[i] == '"') inQuotes = !inQuotes;
  }
  return splitArguments(line.substr(i));
}

bool isOption(const Argument& argument) {
  return !argument.quoted && !argument.text.empty() && argument.text[0] == '-';
}

}  // namespace archivers
