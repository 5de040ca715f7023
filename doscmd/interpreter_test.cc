#include "doscmd/interpreter.h"

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"
#include "doscmd/zip_bytes_for_test.h"

namespace doscmd {
namespace {

TEST(Interpreter, CommandWordsIgnoreCase) {
  testing::FakeHost host;
  host.fs.addFile("/c/X.TXT", "x");
  host.fs.cwd = "/c";
  EXPECT_EQ(host.run("copy x.txt a:"), "        1 File(s) copied\r\n");
  EXPECT_EQ(host.run("Md a:\\dir"), "");
  EXPECT_EQ(host.run("dEl a:\\x.txt"), "");
  EXPECT_EQ(host.fs.pathsBelow("/a"), std::vector<std::string>{"/a/dir"});
  host.fs.addFile("/a/B.ZIP", testing::zipBytes({}));
  host.run("pkzip -ex a:\\b.zip c:\\*.*");
  host.run("pkzip.exe -ex a:\\b.zip c:\\*.*");
  host.run("Pkunzip a:\\b.zip");
  host.run("PKUNZIP.EXE a:\\b.zip");
  ASSERT_EQ(host.spawn.runs.size(), 4u);
  EXPECT_EQ(host.spawn.runs[1].program, "/usr/bin/zip");
  EXPECT_EQ(host.spawn.runs[3].program, "/usr/bin/unzip");
}

TEST(Interpreter, NothingElseIsACommand) {
  testing::FakeHost host;
  for (const char* line : {"FORMAT A:", "ARCHSET.EXE /B", "PKZIP.COM A:\\X", "C:\\PKZIP.EXE", "DIR",
                           "DEL&FORMAT", "\"\""}) {
    EXPECT_EQ(host.run(line), "Bad command or file name\r\n") << line;
  }
  EXPECT_EQ(host.run(""), "");
  EXPECT_EQ(host.run(" \t "), "");
  // No byte chains a second command.
  host.fs.addFile("/a/KEEP");
  EXPECT_EQ(host.run("DEL A:\\NONE & DEL A:\\KEEP"), "Too many parameters\r\n");
  EXPECT_EQ(host.run("DEL A:\\NONE;DEL"), "File not found\r\n");
  EXPECT_TRUE(host.fs.exists("/a/KEEP"));
}

}  // namespace
}  // namespace doscmd
