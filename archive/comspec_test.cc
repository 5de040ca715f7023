#include "archive/comspec.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

struct ComspecCase {
  std::vector<std::string> environment;
  std::string interpreter;
};

TEST(InterpreterPath, FirstEntryBeginningWithExactlyComspecWins) {
  const ComspecCase cases[] = {
      {{"PATH=/bin", "COMSPEC=/usr/local/bin/doscmd", "HOME=/home/sysop"}, "/usr/local/bin/doscmd"},
      {{"COMSPEC=/first", "COMSPEC=/second"}, "/first"},
      {{"COMSPEC="}, ""},
      {{"COMSPEC==x y"}, "=x y"},
      {{"comspec=/lower", "Comspec=/mixed", "COMSPECX=/longer", "XCOMSPEC=/prefixed", "COMSPEC",
        " COMSPEC=/blank"},
       "/COMMAND.COM"},
      {{"COMSPECX=/longer", "COMSPEC=/real"}, "/real"},
      {{}, "/COMMAND.COM"},
  };
  for (const ComspecCase& c : cases) {
    EXPECT_EQ(interpreterPath(c.environment), c.interpreter)
        << ::testing::PrintToString(c.environment);
  }
}

}  // namespace
}  // namespace archset
