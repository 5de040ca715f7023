/*
 * Reports at most one fault in a command's words, the first that the ordered tests find.
 */
#include "doscmd/argument_check.h"

namespace doscmd {

bool checkArguments(Session& session, const std::vector<Word>& args, char switchChar,
                    std::size_t most) {
  // Switches are looked for before counting: with `most` 1, `A B /X` gives "Invalid switch".
  if (const Word* word = firstSwitch(args, switchChar)) {
    session.fail(kBadCommandLine, invalidSwitch(word->text));
  } else if (args.empty()) {
    session.fail(kBadCommandLine, kRequiredParameterMissing);
  } else if (args.size() > most) {
    session.fail(kBadCommandLine, kTooManyParameters);
  } else {
    return true;
  }
  return false;
}

}  // namespace doscmd
