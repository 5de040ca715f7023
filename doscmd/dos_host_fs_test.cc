#include "doscmd/dos_host_fs.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "doscmd/dos_host_spawn.h"
#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DosHostFsTest : public ::testing::Test {
 protected:
  DosHostFsTest() : root_(fs::canonical(dir_.path()).string()) {}

  std::string at(const std::string& name) const { return root_ + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(root_))
      found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

  ScopedTempDir dir_;
  std::string root_;
  DosHostFs& host_ = systemDosHostFs();
};

TEST_F(DosHostFsTest, EntriesAreTypedWithoutFollowingLinks) {
  write(at("file"), "x");
  write(at("tool"), "x");
  fs::permissions(at("tool"), fs::perms::owner_exec, fs::perm_options::add);
  fs::create_directory(at("dir"));
  fs::create_directory_symlink(at("dir"), at("dirlink"));
  fs::create_symlink(at("file"), at("filelink"));
  std::vector<HostEntry> entries = host_.list(root_);
  std::sort(entries.begin(), entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].kind, HostKind::folder);  // dir
  EXPECT_EQ(entries[1].kind, HostKind::other);   // dirlink
  EXPECT_EQ(entries[2].kind, HostKind::file);    // file
  EXPECT_EQ(entries[3].kind, HostKind::other);   // filelink
  EXPECT_EQ(entries[4].kind, HostKind::file);    // tool
  // One entry looked up tells its mode too.
  EXPECT_FALSE(host_.entry(root_, "file")->executable);
  EXPECT_TRUE(host_.entry(root_, "tool")->executable);
  EXPECT_EQ(host_.entry(root_, "filelink")->kind, HostKind::other);
  EXPECT_EQ(host_.entry(root_, "dir")->kind, HostKind::folder);
  EXPECT_FALSE(host_.entry(root_, "missing"));
  EXPECT_FALSE(host_.entry(root_, ".."));
  EXPECT_TRUE(host_.list(at("dirlink")).empty());  // a link is no folder to list
  EXPECT_EQ(host_.realFolder(at("dirlink")), at("dir"));
  EXPECT_FALSE(host_.realFolder(at("file")));
  EXPECT_EQ(host_.currentFolder(), root_);
}

TEST_F(DosHostFsTest, ACopyKeepsPermissionsAndDateAndJoinsSources) {
  write(at("prog"), std::string("\0\x01\xff binary", 10));
  fs::permissions(at("prog"), fs::perms::owner_all | fs::perms::group_read);
  fs::last_write_time(at("prog"), fs::file_time_type(std::chrono::hours(24 * 365 * 40)));
  ASSERT_EQ(host_.copyFiles({at("prog")}, at("copy"), false), HostResult::done);
  EXPECT_EQ(read(at("copy")), read(at("prog")));
  EXPECT_EQ(fs::status(at("copy")).permissions(), fs::perms::owner_all | fs::perms::group_read);
  EXPECT_EQ(fs::last_write_time(at("copy")), fs::last_write_time(at("prog")));

  write(at("a"), "first ");
  write(at("b"), "second");
  ASSERT_EQ(host_.copyFiles({at("a"), at("b")}, at("both"), false), HostResult::done);
  EXPECT_EQ(read(at("both")), "first second");
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "both", "copy", "prog"}));
}

TEST_F(DosHostFsTest, ACopyReplacesOnlyWhenAskedAndNeverThroughALink) {
  write(at("new"), "new");
  write(at("old"), "old");
  EXPECT_EQ(host_.copyFiles({at("new")}, at("old"), false), HostResult::exists);
  EXPECT_EQ(read(at("old")), "old");
  EXPECT_EQ(host_.copyFiles({at("new")}, at("old"), true), HostResult::done);
  EXPECT_EQ(read(at("old")), "new");

  fs::create_directory(at("outside"));
  write(at("outside/victim"), "victim");
  fs::create_symlink(at("outside/victim"), at("link"));
  EXPECT_EQ(host_.copyFiles({at("new")}, at("link"), false), HostResult::exists);
  EXPECT_EQ(host_.copyFiles({at("link")}, at("stolen"), false), HostResult::failed);
  EXPECT_EQ(host_.copyFiles({at("new"), at("missing")}, at("part"), false), HostResult::failed);
  EXPECT_EQ(read(at("outside/victim")), "victim");
  EXPECT_EQ(names(), (std::vector<std::string>{"link", "new", "old", "outside"}));  // no leftovers
}

TEST_F(DosHostFsTest, MovesAndFoldersRefuseWhatIsInTheWay) {
  write(at("a"), "a");
  write(at("b"), "b");
  EXPECT_EQ(host_.moveFile(at("a"), at("b"), false), HostResult::exists);
  EXPECT_EQ(host_.makeFolder(at("b")), HostResult::exists);
  EXPECT_EQ(host_.moveFile(at("a"), at("b"), true), HostResult::done);
  EXPECT_EQ(read(at("b")), "a");
  EXPECT_EQ(host_.makeFolder(at("d")), HostResult::done);
  EXPECT_EQ(host_.removeFile(at("d")), HostResult::failed);
  EXPECT_EQ(host_.removeFile(at("b")), HostResult::done);
  EXPECT_TRUE(host_.sameFile(at("d"), at("d")));
}

TEST_F(DosHostFsTest, APrivateFolderIsRemovedWithoutFollowingItsLinks) {
  fs::create_directory(at("keep"));
  write(at("keep/precious"), "p");
  std::optional<std::string> work = host_.makePrivateFolder(root_);
  ASSERT_TRUE(work);
  EXPECT_EQ(fs::status(*work).permissions(), fs::perms::owner_all);
  fs::create_directory_symlink(at("keep"), *work + "/dirlink");
  fs::create_symlink(at("keep/precious"), *work + "/filelink");
  fs::create_directories(*work + "/sub/deeper");
  write(*work + "/sub/deeper/x", "x");
  host_.removeTree(*work);
  EXPECT_FALSE(fs::exists(*work));
  EXPECT_EQ(read(at("keep/precious")), "p");
}

TEST_F(DosHostFsTest, ProgramsGetAClearedEnvironmentAndDefaultSignals) {
  DosHostSpawn& spawn = systemDosHostSpawn();
  std::optional<std::string> sh = spawn.findProgram("sh");
  ASSERT_TRUE(sh);
  EXPECT_FALSE(spawn.findProgram("no-such-program-here"));
  EXPECT_FALSE(spawn.findProgram("../sh"));

  ::setenv("ZIPOPT", "-r", 1);
  ::setenv("ZIPOPT_KEPT", "yes", 1);
  ignoreBreakSignals();
  ASSERT_TRUE(spawn.run(*sh,
                        {"-c",
                         "echo \"${ZIPOPT-unset} $ZIPOPT_KEPT\" > env; "
                         "grep SigIgn /proc/self/status > signals"},
                        {"ZIPOPT"}));
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGQUIT, SIG_DFL);
  ::unsetenv("ZIPOPT");
  ::unsetenv("ZIPOPT_KEPT");
  EXPECT_EQ(read(at("env")), "unset yes\n");
  // The mask's bit n-1 is signal n.
  std::string ignored = read(at("signals"));
  ASSERT_TRUE(ignored.starts_with("SigIgn:\t")) << ignored;
  const unsigned long long mask = std::stoull(ignored.substr(8), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGINT - 1)), 0u);
  EXPECT_EQ(mask & (1ull << (SIGQUIT - 1)), 0u);
  EXPECT_FALSE(spawn.run(at("missing"), {}, {}));
}

TEST_F(DosHostFsTest, RelativePathEntriesAreNeverSearched) {
  write(at("zip"), "#!/bin/sh\n");
  fs::permissions(at("zip"), fs::perms::owner_all);
  const char* saved = std::getenv("PATH");
  std::string path = saved ? saved : "";
  ::setenv("PATH", (".::" + path).c_str(), 1);
  std::optional<std::string> found = systemDosHostSpawn().findProgram("zip");
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_NE(found, "./zip");
  EXPECT_NE(found, at("zip"));
  EXPECT_NE(found, "zip");
}

}  // namespace
}  // namespace archset
