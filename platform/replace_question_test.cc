/*
 * Runs typed lines through replaceAnswer as a table, then compares both message texts in full.
 */
#include "platform/replace_question.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(ReplaceAnswer, TheFirstCharacterAfterBlanksAnswers) {
  using A = ReplaceAnswer;
  // "Yes" and "all" show that the rest of the word is ignored; in "\rNone" the CR is skipped and
  // the capital N gives none, not no.
  const std::pair<const char*, std::optional<A>> rows[] = {
      {"y", A::yes},         {"Yes", A::yes},     {"  \tn", A::no},    {"all", A::all},
      {"A", A::all},         {"N", A::none},      {"\rNone", A::none}, {"", std::nullopt},
      {"   ", std::nullopt}, {"x", std::nullopt}, {"r", std::nullopt},  // unzip's rename is not
                                                                        // offered
  };
  for (const auto& [line, answer] : rows)
    EXPECT_EQ(replaceAnswer(line), answer) << line;
  EXPECT_EQ(replaceQuestion("A.DAT"), "replace A.DAT? [y]es, [n]o, [A]ll, [N]one: ");
  EXPECT_EQ(invalidReplaceAnswer("x"), "error:  invalid response [x]");
}

}  // namespace
}  // namespace archset
