/*
 * Turns DOS path text into a drive and a list of names by string work alone. The drive is chosen
 * first, the rest is cut into pieces, and these are applied in order to a starting list: empty, or
 * the drive's current folder. A problem ends the parse early.
 */
#include "doscmd/dos_path.h"

#include "platform/dos_pattern.h"

namespace doscmd {
namespace {

bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

const std::string& DosPath::lastName() const {
  static const std::string kNone;
  return names.empty() ? kNone : names.back();
}

ParsedPath parseDosPath(const DriveMap& drives, std::string_view text) {
  ParsedPath parsed;
  DosPath& path = parsed.path;
  std::string_view rest = text;
  if (text.size() >= 2 && isLetter(text[0]) && text[1] == ':') {
    path.drive = drives.drive(text[0]);
    rest = text.substr(2);
  } else {
    path.drive = drives.current();
  }
  if (!path.drive) {
    parsed.problem = PathProblem::invalidDrive;
    return parsed;
  }

  // The pieces between separators, empty ones and "." dropped.
  std::vector<std::string_view> pieces;
  bool endsInFolder = rest.empty() || isSeparator(rest.back());
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end]))
      ++end;
    std::string_view piece = rest.substr(start, end - start);
    if (!piece.empty() && piece != ".") pieces.push_back(piece);
    // A final "." or ".." has no separator behind it, yet names a folder; in "DIR\.\X" the flag
    // stays false.
    if (piece == "." || piece == "..") endsInFolder = end == rest.size() || endsInFolder;
    start = end + 1;
  }

  if (rest.empty() || !isSeparator(rest[0])) path.names = path.drive->current;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    // The length 2 keeps the NUL in the search set. Wildcards are judged on pieces, not on the
    // resulting names, so "D?R\..\X" is refused although ".." would drop "D?R".
    if (piece.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos ||
        (archset::hasWildcards(piece) && i + 1 != pieces.size())) {
      parsed.problem = PathProblem::invalidName;
      path.names.clear();
      return parsed;
    }
    if (piece == "..") {
      // At the root ".." does nothing: from BBS\MSGS, "..\..\..\X" gives just X.
      if (!path.names.empty()) path.names.pop_back();
    } else {
      path.names.emplace_back(piece);
    }
  }
  path.namesFolder = endsInFolder || path.names.empty();
  return parsed;
}

}  // namespace doscmd
