/*
 * Checks the search in its three stages: splitting PATH, forming the candidate paths, and asking
 * for files. The name rule is passed in wherever PATH is looked up, so results do not depend on
 * the host.
 */
#include "archive/program_search.h"

#include <gtest/gtest.h>

#include "archive/runner_fakes_for_test.h"

namespace archset {
namespace {

using Paths = std::vector<std::string>;

TEST(PathFolders, SplitAsCmdExeSplitsThem) {
  // Quotes vanish from the result but protect a ';' between them, so "C:\Tools; old" stays one
  // folder. A pair of quotes around nothing leaves an empty piece, which is dropped.
  const std::pair<std::string, Paths> cases[] = {
      {"C:\\WINDOWS;C:\\BIN", {"C:\\WINDOWS", "C:\\BIN"}},
      {";;C:\\A;;", {"C:\\A"}},
      {"\"C:\\Tools; old\";C:\\B", {"C:\\Tools; old", "C:\\B"}},
      {"\"C:\\Program Files\\Zip\"", {"C:\\Program Files\\Zip"}},
      {"\"\";C:\\C", {"C:\\C"}},
      {"C:\\open\"quote;x", {"C:\\openquote;x"}},  // an unclosed quote runs to the end
      {"", {}},
  };
  for (const auto& [path, folders] : cases)
    EXPECT_EQ(pathFolders(path), folders) << path;
}

TEST(ProgramCandidates, TheCurrentFolderFirstThenEachFolderOfPath) {
  // A backslash is added only after C:\WINDOWS; the other two folders already end in a separator,
  // and '/' counts as one.
  EXPECT_EQ(programCandidates("PKZIP.EXE", {"HOME=x", "PATH=C:\\WINDOWS;D:\\ZIP\\;E:/z/"},
                              NameCase::exact),
            (Paths{"PKZIP.EXE", "C:\\WINDOWS\\PKZIP.EXE", "D:\\ZIP\\PKZIP.EXE", "E:/z/PKZIP.EXE"}));
  EXPECT_EQ(programCandidates("PKZIP.EXE", {}, NameCase::exact), Paths{"PKZIP.EXE"});
  // An empty PATH value gives the same result as no PATH entry.
  EXPECT_EQ(programCandidates("PKZIP.EXE", {"PATH="}, NameCase::exact), Paths{"PKZIP.EXE"});
  // The first entry of the name counts, in the host's rule of names.
  const std::vector<std::string> environment{"PATHEXT=.COM", "Path=C:\\W", "PATH=C:\\U"};
  // PATHEXT matches under neither rule; "Path" comes first when case is ignored, and exact
  // comparison passes it over for "PATH".
  EXPECT_EQ(programCandidates("X.EXE", environment, NameCase::ignored),
            (Paths{"X.EXE", "C:\\W\\X.EXE"}));
  EXPECT_EQ(programCandidates("X.EXE", environment, NameCase::exact),
            (Paths{"X.EXE", "C:\\U\\X.EXE"}));
}

TEST(ProgramFound, WhereverTheInterpreterLooks) {
  const std::vector<std::string> environment{"PATH=C:\\A;C:\\B"};
  // The fourth set holds near misses: the drive's root, another program in a PATH folder, and a
  // subfolder of one.
  const std::pair<std::set<std::string>, bool> cases[] = {
      {{"PKZIP.EXE"}, true},
      {{"C:\\A\\PKZIP.EXE"}, true},
      {{"C:\\B\\PKZIP.EXE"}, true},
      {{"C:\\PKZIP.EXE", "C:\\A\\PKUNZIP.EXE", "C:\\A\\B\\PKZIP.EXE"}, false},
      {{}, false},
  };
  for (const auto& [present, found] : cases) {
    FakeProgramFiles files(present);
    EXPECT_EQ(programFound("PKZIP.EXE", environment, files, NameCase::exact), found)
        << ::testing::PrintToString(present);
  }
  // The search stops at the first place that has it.
  FakeProgramFiles files({"PKZIP.EXE", "C:\\A\\PKZIP.EXE"});
  programFound("PKZIP.EXE", environment, files, NameCase::exact);
  // The list of paths asked for shows that C:\A was not tried after the hit in the current folder.
  EXPECT_EQ(files.asked, Paths{"PKZIP.EXE"});
}

}  // namespace
}  // namespace archset
