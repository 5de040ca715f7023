/*
 * Tests how a command is handed to Windows, first as pure text and then for real. The command line
 * and the environment block are compared with exact strings. The launcher then runs the command
 * interpreter, whose output file shows what it received, and is given paths that cannot start.
 */
#include "platform/win_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/environment.h"
#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

TEST(WinProcess, TheCommandLineIsTheQuotedPathAndTheArgumentsAsTheyAre) {
  EXPECT_EQ(windowsCommandLine(L"C:\\windows\\system32\\cmd.exe", {L"/C", L"DEL \"A:\\*.ZIP\""}),
            L"\"C:\\windows\\system32\\cmd.exe\" /C DEL \"A:\\*.ZIP\"");
  EXPECT_EQ(windowsCommandLine(L"C:\\a b\\x.exe", {}), L"\"C:\\a b\\x.exe\"");
  // A path that holds a quote itself stays bare, since wrapping it would pair the quotes wrongly.
  EXPECT_EQ(windowsCommandLine(L"odd\"name", {L"x"}), L"odd\"name x");
}

TEST(WinProcess, TheEnvironmentBlockEndsEachEntryAndItself) {
  // The length is given because the literal holds NULs: 3 + 1 for the first entry, 3 + 1 for the
  // second, 1 to end the block, 9 in all.
  EXPECT_EQ(environmentBlock({"A=1", "B=\xc3\xbc"}), std::wstring(L"A=1\0B=\u00fc\0\0", 9));
  EXPECT_EQ(environmentBlock({}), std::wstring(L"\0\0", 2));
  EXPECT_EQ(environmentBlock({"", "A=1"}), std::wstring(L"A=1\0\0", 5));
}

std::string comspec() {
  // The 8 characters skipped are "COMSPEC=", which leaves the bare path.
  for (const std::string& entry : startEnvironment())
    if (entry.starts_with("COMSPEC=")) return entry.substr(8);
  return "C:\\windows\\system32\\cmd.exe";
}

std::string contentOf(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// cmd.exe is given the line as it stands: the command runs in the current
// folder with exactly the environment handed over.
TEST(WinProcess, RunsTheInterpreterWithTheLineAndTheEnvironment) {
  ScopedTempDir dir;
  WinProcessLauncher launcher;
  std::vector<std::string> environment = startEnvironment();
  environment.push_back("ARCHSET_PROBE=seen");
  // No blank stands before the > because ECHO would write it into the file too.
  EXPECT_EQ(launcher.run(comspec(), {"/C", "ECHO %ARCHSET_PROBE%>out.txt"}, environment),
            LaunchOutcome::ended);
  EXPECT_EQ(contentOf("out.txt"), "seen\r\n");
  EXPECT_FALSE(endCommandsAtOnce());  // nothing runs once it has returned
}

TEST(WinProcess, AProgramThatCannotStartIsReported) {
  WinProcessLauncher launcher;
  EXPECT_EQ(launcher.run("C:\\no\\such\\interpreter.exe", {"/C", "REM"}, startEnvironment()),
            LaunchOutcome::cannotStart);
  EXPECT_EQ(launcher.run("\\COMMAND.COM", {"/C", "REM"}, startEnvironment()),
            LaunchOutcome::cannotStart);
}

}  // namespace
}  // namespace archset
