/*
 * Compares environments with the interpreter path each should give. The first two tests pass the
 * name rule and the fallback themselves and so run alike on every host; the last relies on the
 * host's defaults.
 */
#include "archive/comspec.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

struct ComspecCase {
  std::vector<std::string> environment;
  std::string interpreter;
};

TEST(InterpreterPath, FirstEntryBeginningWithExactlyComspecWins) {
  // The name ends at index 7, where '=' must stand: "COMSPEC==x y" therefore gives "=x y", while
  // "COMSPECX=/longer" has an X there and is skipped. A bare "COMSPEC" is too short to hold the
  // sign.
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
    EXPECT_EQ(interpreterPath(c.environment, NameCase::exact, kDefaultComspecUnix), c.interpreter)
        << ::testing::PrintToString(c.environment);
  }
}

// Windows names its own entry "ComSpec", and names are one in any case there.
TEST(InterpreterPath, WhereNamesIgnoreCaseTheFirstEntryOfThatNameInAnyCaseWins) {
  // Ignoring case loosens only the letters: a longer name, a prefix, a leading blank or a lacking
  // '=' still rules an entry out.
  const ComspecCase cases[] = {
      {{"PATH=C:\\WINDOWS", "ComSpec=C:\\windows\\system32\\cmd.exe"},
       "C:\\windows\\system32\\cmd.exe"},
      {{"comspec=/lower", "COMSPEC=/upper"}, "/lower"},
      {{"COMSPECX=/longer", "XComSpec=/prefixed", "ComSpec", " ComSpec=/blank"}, "\\COMMAND.COM"},
      {{}, "\\COMMAND.COM"},
  };
  for (const ComspecCase& c : cases) {
    EXPECT_EQ(interpreterPath(c.environment, NameCase::ignored, kDefaultComspec), c.interpreter)
        << ::testing::PrintToString(c.environment);
  }
}

// Windows starts no file named "/COMMAND.COM": its root is a backslash.
TEST(InterpreterPath, WithoutComspecTheRootAsTheHostSpellsIt) {
#ifdef _WIN32
  EXPECT_EQ(interpreterPath({"PATH=C:\\BIN"}), "\\COMMAND.COM");
#else
  EXPECT_EQ(interpreterPath({"PATH=/bin"}), "/COMMAND.COM");
#endif
}

}  // namespace
}  // namespace archset
