/*
 * Checks the implementation behind systemDosHostFs() against real files, links, locks and
 * processes in a temporary folder. A test lays out its entries with plain std::filesystem or
 * system calls, makes the call under test through the shared host_ reference, and reads the disk
 * back by those same independent means, so that the implementation is not judged by its own
 * answers. Refusals are checked twice: by the result returned, and by the state left behind. Locks
 * are tried with a second descriptor in the same process, while crashes are either laid out by
 * hand as leftover entries or caused by killing a forked child.
 */
#include "doscmd/dos_host_fs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

#include "doscmd/local_time.h"
#include "platform/child_process_for_test.h"
#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

namespace fs = std::filesystem;

// Makes the file or empties an old one first; the folder above it must exist. A failure is not
// reported here and shows up in the checks that follow.
void write(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Gives an empty string for a file that cannot be opened, so a check through it tells something
// only when it expects some content.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// GoogleTest builds a new fixture for each test, so the tests share no entries on disk; host_ is
// the one thing they have in common.
class DosHostFsTest : public ::testing::Test {
 protected:
  // The path is made canonical because realFolder and currentFolder answer with physical paths,
  // which are compared with root_ as plain strings.
  DosHostFsTest() : root_(fs::canonical(dir_.path()).string()) {}

  // Joins text only, so a name may hold slashes ("drive/RG") and need not exist yet.
  std::string at(const std::string& name) const { return root_ + "/" + name; }
  // The names straight under root_, dot entries included, so a work file left behind by a copy
  // would show up in a comparison.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(root_))
      found.push_back(entry.path().filename());
    // directory_iterator promises no order; sorting lets the result be compared with a fixed list.
    std::sort(found.begin(), found.end());
    return found;
  }

  // Must stay ahead of root_: members are built in the order of their declaration, and root_
  // starts from this one's path.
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
  std::vector<HostEntry> entries = host_.list(root_).value();
  // list() promises no order either. Sorted by name the five are dir, dirlink, file, filelink,
  // tool, which the indexes below rely on.
  std::sort(entries.begin(), entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].kind, HostKind::folder);  // dir
  EXPECT_EQ(entries[1].kind, HostKind::other);   // dirlink
  EXPECT_EQ(entries[2].kind, HostKind::file);    // file
  EXPECT_EQ(entries[3].kind, HostKind::other);   // filelink
  EXPECT_EQ(entries[4].kind, HostKind::file);    // tool
  for (std::size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(entries[i].link, i == 1 || i == 3) << entries[i].name;
  EXPECT_TRUE(host_.entry(root_, "filelink")->link);
  EXPECT_FALSE(host_.entry(root_, "dir")->link);
  // One entry looked up tells its mode too.
  EXPECT_FALSE(host_.entry(root_, "file")->executable);
  EXPECT_TRUE(host_.entry(root_, "tool")->executable);
  EXPECT_EQ(host_.entry(root_, "filelink")->kind, HostKind::other);
  EXPECT_EQ(host_.entry(root_, "dir")->kind, HostKind::folder);
  EXPECT_FALSE(host_.entry(root_, "missing"));
  // ".." exists for lstat, yet entry() has to refuse it, in line with list(), which leaves it out.
  EXPECT_FALSE(host_.entry(root_, ".."));
  EXPECT_FALSE(host_.list(at("dirlink")));  // a link is no folder to list
  EXPECT_FALSE(host_.list(at("file")));
  EXPECT_EQ(host_.realFolder(at("dirlink")), at("dir"));
  EXPECT_FALSE(host_.realFolder(at("file")));
  // Nothing in this test changes the current folder, so this relies on the fixture's temporary
  // folder being the current one.
  EXPECT_EQ(host_.currentFolder(), root_);
}

TEST_F(DosHostFsTest, ACopyKeepsPermissionsAndDateAndJoinsSources) {
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end: three control bytes, a space and six letters make 10.
  write(at("prog"), std::string("\0\x01\xff binary", 10));
  // This is 0740. The copy takes these bits less the umask, so the comparison below holds under a
  // umask such as 022 or 027, which leaves group read alone.
  fs::permissions(at("prog"), fs::perms::owner_all | fs::perms::group_read);
  // A fixed time, 14600 days after the file clock's own epoch, so that a copy merely stamped with
  // the present would be noticed.
  fs::last_write_time(at("prog"), fs::file_time_type(std::chrono::hours(24 * 365 * 40)));
  ASSERT_EQ(host_.copyFiles({at("prog")}, at("copy"), false), HostResult::done);
  EXPECT_EQ(read(at("copy")), read(at("prog")));
  EXPECT_EQ(fs::status(at("copy")).permissions(), fs::perms::owner_all | fs::perms::group_read);
  EXPECT_EQ(fs::last_write_time(at("copy")), fs::last_write_time(at("prog")));

  write(at("a"), "first ");
  write(at("b"), "second");
  ASSERT_EQ(host_.copyFiles({at("a"), at("b")}, at("both"), false), HostResult::done);
  EXPECT_EQ(read(at("both")), "first second");
  // The full listing also proves that the work file a copy goes through first is gone after
  // success.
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
  // The link's own name counts as taken, whatever it points to.
  EXPECT_EQ(host_.copyFiles({at("new")}, at("link"), false), HostResult::exists);
  // As a source the link is refused as well, though it leads to a readable file.
  EXPECT_EQ(host_.copyFiles({at("link")}, at("stolen"), false), HostResult::failed);
  // One good source is not enough: with the second missing, no "part" holding the first one's
  // bytes may appear.
  EXPECT_EQ(host_.copyFiles({at("new"), at("missing")}, at("part"), false), HostResult::failed);
  EXPECT_EQ(read(at("outside/victim")), "victim");
  EXPECT_EQ(names(), (std::vector<std::string>{"link", "new", "old", "outside"}));  // no leftovers
}

TEST_F(DosHostFsTest, MovesAndFoldersRefuseWhatIsInTheWay) {
  write(at("a"), "a");
  write(at("b"), "b");
  EXPECT_EQ(host_.moveFile(at("a"), at("b"), false), HostResult::exists);
  // A file of that name blocks the new folder just as a folder would.
  EXPECT_EQ(host_.makeFolder(at("b")), HostResult::exists);
  EXPECT_EQ(host_.moveFile(at("a"), at("b"), true), HostResult::done);
  EXPECT_EQ(read(at("b")), "a");
  EXPECT_EQ(host_.makeFolder(at("d")), HostResult::done);
  // The folder is empty, so this shows that removeFile refuses folders as such and not merely full
  // ones.
  EXPECT_EQ(host_.removeFile(at("d")), HostResult::failed);
  EXPECT_EQ(host_.removeFile(at("b")), HostResult::done);
  EXPECT_TRUE(host_.sameFile(at("d"), at("d")));
}

TEST_F(DosHostFsTest, MovesBetweenFoldersStopAtTheFirstFailureAndCanBeTakenBack) {
  fs::create_directory(at("work"));
  fs::create_directory(at("target"));
  write(at("work/new"), "new");
  write(at("work/over"), "fresh");
  write(at("work/kept"), "unwanted");
  write(at("work/later"), "later");
  write(at("target/OVER"), "stale");
  write(at("target/kept"), "kept");
  // Four moves are asked for. The third meets an entry it may not replace, and the fourth leaves
  // `replace` at its default, false.
  std::vector<HostResult> moved = host_.moveFiles(
      at("work"), at("target"),
      {{"new", "new", false}, {"over", "OVER", true}, {"kept", "kept", false}, {"later", "later"}});
  // Three results for four moves: the list ends with the failure, so its length tells a caller how
  // many moves have to be taken back (here the first two).
  EXPECT_EQ(moved,
            (std::vector<HostResult>{HostResult::done, HostResult::done, HostResult::exists}));
  EXPECT_EQ(read(at("target/new")), "new");
  EXPECT_EQ(read(at("target/OVER")), "fresh");
  // This needs a file system that can exchange two entries; with a plain rename over the entry,
  // "stale" would be gone and the way back below could not restore it.
  EXPECT_EQ(read(at("work/over")), "stale");  // what it replaced, kept where it came from
  EXPECT_EQ(read(at("target/kept")), "kept");
  EXPECT_EQ(read(at("work/kept")), "unwanted");
  EXPECT_FALSE(fs::exists(at("target/later")));
  // The same moves made the other way put everything back.
  EXPECT_EQ(host_.moveFiles(at("target"), at("work"), {{"OVER", "over", true}, {"new", "new"}}),
            (std::vector<HostResult>{HostResult::done, HostResult::done}));
  EXPECT_EQ(read(at("target/OVER")), "stale");
  EXPECT_EQ(read(at("work/over")), "fresh");
  // "new" replaced nothing on its way in, so on its way back it simply leaves the target and needs
  // no `replace`.
  EXPECT_FALSE(fs::exists(at("target/new")));
  EXPECT_EQ(read(at("work/new")), "new");
  EXPECT_EQ(host_.moveFiles(at("work"), at("target"), {{"gone", "gone"}}),
            std::vector<HostResult>{HostResult::failed});

  // A folder that is a symbolic link is not entered.
  fs::create_directory_symlink(at("target"), at("alias"));
  // Two moves but one result: the folder cannot be entered, which counts as the failure of the
  // first move, and the second is not tried.
  EXPECT_EQ(host_.moveFiles(at("work"), at("alias"), {{"kept", "other"}, {"over", "over2"}}),
            std::vector<HostResult>{HostResult::failed});
  EXPECT_FALSE(fs::exists(at("target/other")));
  EXPECT_FALSE(fs::exists(at("target/over2")));
  // Nor is a folder that is missing: the first move is the one failure.
  EXPECT_EQ(host_.moveFiles(at("missing"), at("target"), {{"kept", "other"}, {"over", "over2"}}),
            std::vector<HostResult>{HostResult::failed});
}

TEST_F(DosHostFsTest, FilesAreWrittenToTheDiskOnlyWhenEachCanBe) {
  write(at("a"), std::string(100000, 'a'));
  write(at("b"), "b");
  EXPECT_TRUE(host_.flushToDisk(root_, {"a", "b"}));
  // With no names there is nothing to write, and that is a success.
  EXPECT_TRUE(host_.flushToDisk(root_, {}));
  // A single name is opened, so its absence is noticed. With several names the files are not
  // opened, which is why the case of two names further down uses a missing folder instead.
  EXPECT_FALSE(host_.flushToDisk(root_, {"missing"}));
  EXPECT_FALSE(host_.flushToDisk(at("missing"), {"a"}));
  EXPECT_FALSE(host_.flushToDisk(at("missing"), {"a", "b"}));
}

TEST_F(DosHostFsTest, ReadsPartsOfAFile) {
  write(at("a"), "0123456789");
  EXPECT_EQ(host_.fileSize(at("a")), 10u);
  EXPECT_EQ(host_.readBytes(at("a"), 3, 4), "3456");
  // Asking for 100 bytes at offset 8 of a 10-byte file gives the two that are left, not a failure.
  EXPECT_EQ(host_.readBytes(at("a"), 8, 100), "89");
  EXPECT_FALSE(host_.fileSize(at("missing")));
  EXPECT_FALSE(host_.readBytes(at("missing"), 0, 1));
  fs::create_directory(at("d"));
  EXPECT_FALSE(host_.fileSize(at("d")));
}

TEST_F(DosHostFsTest, NewFilesGetTheModeAnyNewFileGetsAndFilesAreReadUnderALock) {
  // The umask belongs to the whole process and decides the modes checked below, so it is set to
  // known values here and the old one is put back afterwards.
  const mode_t was = ::umask(022);
  HostResult why = HostResult::done;
  auto out = host_.createFile(at("new"), &why);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->write("0123456789"), zip::HostError::none);
  // Overwrites the bytes at offsets 2 and 3 in place: 0123456789 becomes 01ab456789, with the
  // length unchanged.
  EXPECT_EQ(out->writeAt(2, "ab"), zip::HostError::none);
  // The packed DOS form: hour 10 from bit 11 and minute 30 from bit 5 in the first word; years
  // since 1980 from bit 9, month 6 from bit 5 and day 15 in the second. That is 15 June 2020,
  // 10:30.
  const zip::DosStamp stamp{(10 << 11) | (30 << 5), ((2020 - 1980) << 9) | (6 << 5) | 15};
  EXPECT_EQ(out->finish(stamp, true), zip::HostError::none);
  out.reset();
  ::umask(077);
  auto secret = host_.createFile(at("secret"), &why);
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->finish(std::nullopt, false), zip::HostError::none);
  ::umask(was);
  struct stat st;
  ASSERT_EQ(::stat(at("new").c_str(), &st), 0);
  // 0666 less the umask 022 is 0644; for "secret", made under 077, it is 0600.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // A DOS stamp carries no time zone, so it is turned into seconds as local time before it is
  // compared.
  EXPECT_EQ(st.st_mtime, secondsOfLocal(stamp));
  ASSERT_EQ(::stat(at("secret").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(read(at("new")), "01ab456789");

  // Never over an entry, a link that leads nowhere included.
  fs::create_symlink(at("nowhere"), at("dangling"));
  EXPECT_FALSE(host_.createFile(at("new"), &why));
  EXPECT_EQ(why, HostResult::exists);
  // An ordinary creating open would follow the dangling link and make "nowhere"; the next check
  // shows that this did not happen.
  EXPECT_FALSE(host_.createFile(at("dangling"), &why));
  EXPECT_FALSE(fs::exists(at("nowhere")));

  auto in = host_.openFile(at("new"), &why);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->size(), 10u);
  char bytes[4];
  // Four bytes are asked for at offset 7 of 10; the count returned, 3, is the sole sign that the
  // file ended.
  EXPECT_EQ(in->readAt(7, bytes, sizeof bytes), 3u);
  EXPECT_EQ(std::string(bytes, 3), "789");
  // Lets go of the shared lock. The exclusive flock below waits without a limit, so with this file
  // still open the test would block on itself.
  in.reset();
  fs::create_symlink(at("new"), at("link"));
  fs::create_directory(at("dir"));
  for (const char* name : {"link", "dir", "missing"}) {
    // Reset on each round, so that a reason left by the round before cannot pass for this one's.
    why = HostResult::done;
    EXPECT_FALSE(host_.openFile(at(name), &why)) << name;
    EXPECT_EQ(why, HostResult::failed) << name;
  }
  // A file another program is writing is not read.
  int held = ::open(at("new").c_str(), O_RDWR | O_CLOEXEC);
  // flock locks belong to an open file, not to a process, so this second descriptor stands in the
  // way of openFile just as another program's would.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_FALSE(host_.openFile(at("new"), &why));
  EXPECT_EQ(why, HostResult::busy);
  ::close(held);
}

// As root, a file is given the owner and group asked for, each when the
// host has it (nobody, 65534, is in every Debian's /etc/passwd and
// /etc/group; 4242424 is in none).
TEST_F(DosHostFsTest, AsRootAFileGetsAnOwnerThatExists) {
  // Giving a file to another owner takes root; for any other user giveOwner leaves the file as it
  // is.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  write(at("a"), "a");
  write(at("b"), "b");
  EXPECT_EQ(host_.giveOwner(root_, "a", 65534, 65534), HostResult::done);
  // An unknown number is not an error: the result is done, and the file stays with root, who made
  // it.
  EXPECT_EQ(host_.giveOwner(root_, "b", 4242424, 4242424), HostResult::done);
  struct stat st;
  ASSERT_EQ(::lstat(at("a").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  ASSERT_EQ(::lstat(at("b").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(host_.giveOwner(root_, "missing", 65534, 65534), HostResult::failed);
  // Root's own file in a folder that passes its group on gets root's group.
  fs::create_directory(at("shared"));
  ASSERT_EQ(::chown(at("shared").c_str(), 0, 65534), 0);
  // The leading 2 is the set-group-ID bit, which makes new entries take the folder's group, 65534,
  // instead of the group of the process that makes them.
  ASSERT_EQ(::chmod(at("shared").c_str(), 02775), 0);
  write(at("shared/c"), "c");
  ASSERT_EQ(::lstat(at("shared/c").c_str(), &st), 0);
  // Makes sure the group really was inherited; otherwise the check for group 0 at the end would
  // pass without giveOwner having done anything.
  ASSERT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(host_.giveOwner(at("shared"), "c", 0, 0), HostResult::done);
  ASSERT_EQ(::lstat(at("shared/c").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, 0u);
}

TEST_F(DosHostFsTest, AFileGetsTheModeAndTimeItIsGivenAndNoLinkIsFollowed) {
  struct Case {
    std::optional<std::uint32_t> mode;
    bool readOnly;
    mode_t made, want;  // the file's mode before and after
  };
  // Read-only clears the three write bits, so 0644 and 0664 both end as 0444. 07777 is cut to
  // 0777, dropping the set-ID and sticky bits. A mode of 0 is a real mode and must not be taken
  // for "none given", which is nullopt.
  const Case cases[] = {
      {0755, false, 0600, 0755},         {0644, true, 0600, 0444},
      {std::nullopt, false, 0640, 0640}, {std::nullopt, true, 0664, 0444},
      {07777, false, 0600, 0777},        {0, false, 0644, 0},
  };
  for (const Case& c : cases) {
    write(at("f"), "f");
    ASSERT_EQ(::chmod(at("f").c_str(), c.made), 0);
    EXPECT_EQ(host_.setModeAndTime(at("f"), c.mode, c.readOnly, 1784118897), HostResult::done);
    struct stat st;
    ASSERT_EQ(::lstat(at("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.want) << std::oct << c.made;
    // The time has to arrive in the last case too, where the new mode is 0 and an ordinary user
    // could no longer open the file.
    EXPECT_EQ(st.st_mtime, 1784118897);
    // Some cases leave the file without write permission, so the next round could not write to it
    // again; removing it needs permission on the folder alone.
    fs::remove(at("f"));
  }
  // A link, a folder, a missing file: nothing changes.
  write(at("target"), "t");
  ASSERT_EQ(::chmod(at("target").c_str(), 0600), 0);
  fs::create_symlink(at("target"), at("link"));
  fs::create_directory(at("folder"));
  for (const char* name : {"link", "folder", "missing"})
    EXPECT_NE(host_.setModeAndTime(at(name), 0777, false, 0), HostResult::done) << name;
  struct stat st;
  ASSERT_EQ(::lstat(at("target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The refused call asked for time 0, so any other value shows that the link's target kept its
  // own.
  EXPECT_NE(st.st_mtime, 0);
}

TEST_F(DosHostFsTest, AFolderOfFoldersIsReplacedWholeAndOnlyOneOfFoldersOnly) {
  using fs::perms;
  for (const char* name : {"work", "work2", "work3", "empty", "target", "full"})
    fs::create_directory(at(name));
  for (const char* name : {"work", "work2", "work3"}) {
    write(at(name) + "/new", "new");
    // 0700 differs from the 0751 given to the target below, so the permissions found after the
    // swap tell whose they are.
    fs::permissions(at(name), perms::owner_all);
  }
  fs::create_directories(at("target/MSGS/NETMAIL"));
  // A file deeper down is no obstacle: just the entries straight inside the target must be
  // folders.
  write(at("target/MSGS/kept"), "kept");
  fs::create_directory(at("target/DATA"));
  const perms shared =
      perms::owner_all | perms::group_read | perms::group_exec | perms::others_exec;
  fs::permissions(at("target"), shared);
  // After the exchange the path "target" names what was "work", so it holds "new" together with
  // the folders that were moved in beforehand.
  ASSERT_TRUE(host_.replaceFolder(at("work"), at("target")));
  EXPECT_EQ(read(at("target/new")), "new");
  EXPECT_EQ(read(at("target/MSGS/kept")), "kept");
  EXPECT_TRUE(fs::is_directory(at("target/MSGS/NETMAIL")));
  EXPECT_TRUE(fs::is_directory(at("target/DATA")));
  EXPECT_FALSE(fs::exists(at("target/.doscmd-return")));
  EXPECT_EQ(fs::status(at("target")).permissions(), shared);  // the target's, not the work's
  // The emptied old target had this name after the exchange and was then removed.
  EXPECT_FALSE(fs::exists(at("work")));
  // A target with no entries at all also counts as holding nothing but folders.
  ASSERT_TRUE(host_.replaceFolder(at("work2"), at("empty")));
  EXPECT_EQ(read(at("empty/new")), "new");

  // A folder that holds a file (put there since it was read, say) or a
  // link is not replaced; nor one whose folder cannot go into the work (one
  // of that name is there). Both are as they were.
  write(at("full/kept"), "kept");
  fs::create_directory(at("full/A"));
  EXPECT_FALSE(host_.replaceFolder(at("work3"), at("full")));
  fs::remove(at("full/kept"));
  // The link leads to a folder but is not one itself, so it blocks the replacement as a file does.
  fs::create_directory_symlink(at("full/A"), at("full/link"));
  EXPECT_FALSE(host_.replaceFolder(at("work3"), at("full")));
  fs::remove(at("full/link"));
  fs::create_directory(at("full/B"));
  write(at("full/B/kept"), "kept");
  // An empty folder is the telling obstacle: rename(2) may silently replace an empty folder with
  // another one, so the move into the work has to be one that refuses an existing name.
  fs::create_directory(at("work3/B"));
  EXPECT_FALSE(host_.replaceFolder(at("work3"), at("full")));
  EXPECT_EQ(read(at("full/B/kept")), "kept");
  // A has no obstacle of its own and may have been moved before B failed, depending on the order
  // the folder is read in; it has to be back in either case.
  EXPECT_TRUE(fs::is_directory(at("full/A")));
  EXPECT_TRUE(fs::is_empty(at("work3/B")));
  EXPECT_FALSE(fs::exists(at("work3/A")));
  EXPECT_FALSE(fs::exists(at("work3/.doscmd-return")));
  EXPECT_FALSE(fs::exists(at("full/new")));
  EXPECT_EQ(read(at("work3/new")), "new");
  EXPECT_EQ(fs::status(at("work3")).permissions(), perms::owner_all);
}

// An ACL in the kernel's form (system.posix_acl_*): version 2, then each
// entry's tag, permissions and id, in the order of their tags.
std::string posixAcl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  // Writes numbers low byte first: a 4-byte version, then 8 bytes for each entry (tag 2,
  // permissions 2, id 4). Five entries make 4 + 5 * 8 = 44 bytes.
  std::string acl;
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      acl += static_cast<char>(value >> (8 * i));
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return acl;
}

// nullopt stands for any failure of getxattr, a missing attribute as well as a value over 256
// bytes; the 44-byte ACLs used here fit easily.
std::optional<std::string> attribute(const std::string& path, const char* name) {
  std::string value(256, '\0');
  ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(size));
  return value;
}

// A board's main folder shared through an ACL keeps it, its default ACL and
// its extended attributes when a restore puts its work in its place; the
// owning group keeps its own bits rather than the ACL's mask. What the work
// folder inherited from its parent does not come along.
TEST_F(DosHostFsTest, AReplacedFolderKeepsItsAclsAndExtendedAttributes) {
  // The tag numbers the kernel uses in this form. Entries other than `user` name nobody in
  // particular, and their id is given as ~0u.
  enum : std::uint32_t { userObj = 1, user = 2, groupObj = 4, mask = 0x10, other = 0x20 };
  const std::string access = posixAcl(
      {{userObj, 7, ~0u}, {user, 7, 65534}, {groupObj, 5, ~0u}, {mask, 7, ~0u}, {other, 5, ~0u}});
  // Differs from `access` in its named user, mask and last entry, so a default ACL left over from
  // the work folder could not be mistaken for the target's.
  const std::string inherited = posixAcl(
      {{userObj, 7, ~0u}, {user, 5, 65533}, {groupObj, 5, ~0u}, {mask, 5, ~0u}, {other, 0, ~0u}});
  fs::create_directories(at("RG/DATA"));
  fs::create_directory(at("work"));
  const std::string target = at("RG"), work = at("work");
  // This call also sets the attribute that is checked after the swap, so it is more than a test
  // for support.
  if (::setxattr(target.c_str(), "user.note", "board", 5, 0) != 0 && errno == ENOTSUP) {
    GTEST_SKIP() << "no extended attributes on this file system";
  }
  ASSERT_EQ(::setxattr(target.c_str(), "system.posix_acl_access", access.data(), access.size(), 0),
            0);
  ASSERT_EQ(::setxattr(target.c_str(), "system.posix_acl_default", access.data(), access.size(), 0),
            0);
  ASSERT_EQ(
      ::setxattr(work.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0),
      0);
  ASSERT_EQ(::setxattr(work.c_str(), "user.inherited", "x", 1, 0), 0);

  ASSERT_TRUE(host_.replaceFolder(work, target));
  EXPECT_TRUE(fs::is_directory(at("RG/DATA")));
  EXPECT_EQ(attribute(target, "system.posix_acl_access"), access);
  EXPECT_EQ(attribute(target, "system.posix_acl_default"), access);
  EXPECT_EQ(attribute(target, "user.note"), "board");
  EXPECT_EQ(attribute(target, "user.inherited"), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // With an ACL the group bits of the mode show the mask (7), not the owning group's own 5. The
  // ACL compared above proves that the 5 is still there.
  EXPECT_EQ(st.st_mode & 0777, 0775u);  // the mask in the group bits, as the ACL keeps it
}

// What a run killed during a swap can leave, each as a cleanup finds it:
// the folders on their way into the work go back into the target, and a
// note left in the target once the work was in place goes.
TEST_F(DosHostFsTest, ACleanupPutsBackTheFoldersAKilledSwapHadInItsWork) {
  fs::create_directories(at("RG/DATA"));
  fs::create_directories(at(".doscmd-AbC123/MSGS/NETMAIL"));
  write(at(".doscmd-AbC123/MSGS/kept"), "kept");
  write(at(".doscmd-AbC123/M1"), "unzipped");
  // The note of a swap under way: a link in the work folder whose text names the target beside it.
  // It is how the cleanup knows where MSGS belongs.
  fs::create_symlink("RG", at(".doscmd-AbC123/.doscmd-return"));
  EXPECT_TRUE(host_.removeAbandoned(root_, ".doscmd-AbC123"));
  EXPECT_EQ(read(at("RG/MSGS/kept")), "kept");
  EXPECT_TRUE(fs::is_directory(at("RG/MSGS/NETMAIL")));
  EXPECT_TRUE(fs::is_directory(at("RG/DATA")));
  // Just the folders go back; the unzipped file is unfinished work and vanishes with the work
  // folder.
  EXPECT_FALSE(fs::exists(at("RG/M1")));
  EXPECT_FALSE(fs::exists(at(".doscmd-AbC123")));

  // A folder that cannot go back (one of its name is there again) keeps
  // the work where it is, with all it holds.
  fs::create_directories(at(".doscmd-x1y2z3/MSGS"));
  write(at(".doscmd-x1y2z3/MSGS/older"), "older");
  fs::create_symlink("RG", at(".doscmd-x1y2z3/.doscmd-return"));
  // RG/MSGS exists from the first half of the test, so the older MSGS has no place to return to.
  // Removing the work would destroy the one copy of it, hence false.
  EXPECT_FALSE(host_.removeAbandoned(root_, ".doscmd-x1y2z3"));
  EXPECT_EQ(read(at(".doscmd-x1y2z3/MSGS/older")), "older");
  EXPECT_EQ(read(at("RG/MSGS/kept")), "kept");

  fs::create_symlink("RG", at("RG/.doscmd-return"));
  EXPECT_TRUE(host_.removeAbandoned(at("RG"), ".doscmd-return"));
  // is_symlink looks at the link itself. From inside RG the text "RG" leads to RG/RG, which does
  // not exist, so fs::exists would say false even with the note still there.
  EXPECT_FALSE(fs::is_symlink(at("RG/.doscmd-return")));
}

// A run killed at a real moment of a swap of many folders: each folder is
// in the target or in the work, and the cleanup puts the target back whole.
TEST_F(DosHostFsTest, AKillDuringAFolderSwapLosesNoFolder) {
  // Many folders make the swap last long enough for the parent to catch it in the middle.
  constexpr int kFolders = 2000;
  const std::string target = at("RG");
  const std::string root = root_;
  bool killedHalfWay = false;
  // Where the kill lands is a matter of timing, so up to three swaps are tried, stopping at the
  // first one caught with its note still in the work.
  for (int attempt = 0; attempt < 3 && !killedHalfWay; ++attempt) {
    fs::remove_all(target);
    for (int i = 0; i < kFolders; ++i) {
      fs::create_directories(target + "/F" + std::to_string(i));
      write(target + "/F" + std::to_string(i) + "/kept", std::to_string(i));
    }
    // The child alone learns the name of its work folder, so it sends the path through this pipe
    // before it starts the swap.
    int made[2];
    ASSERT_EQ(::pipe(made), 0);
    // Empties the output buffers so that the child does not start with a copy of text still
    // waiting to be written.
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(made[0]);
      // This variable hides the namespace alias `fs` for ordinary use, but a name in front of `::`
      // is looked up among namespaces and types, so `fs::` would still mean the alias.
      DosHostFs& fs = systemDosHostFs();
      // Made after the fork, so that the lock marking the folder belongs to the child alone. A
      // descriptor shared with the parent would keep the lock alive after the kill, and the
      // cleanup would leave the folder as still in use.
      std::optional<std::string> work = fs.makePrivateFolder(root);
      if (!work) ::_exit(1);
      write(*work + "/M1", "unzipped");
      if (::write(made[1], work->data(), work->size()) != static_cast<ssize_t>(work->size())) {
        ::_exit(1);
      }
      ::close(made[1]);
      // The result is not passed on; the parent judges by what it finds on the disk. Leaving
      // through _exit keeps the test framework and the fixture's destructors from running in the
      // child.
      fs.replaceFolder(*work, target);
      ::_exit(0);
    }
    ::close(made[1]);
    std::string work;
    char buffer[256];
    // Reads until the end of the pipe, which comes only because the parent has closed its own copy
    // of the writing end.
    for (ssize_t n; (n = ::read(made[0], buffer, sizeof buffer)) > 0;)
      work.append(buffer, static_cast<std::size_t>(n));
    ::close(made[0]);
    ASSERT_FALSE(work.empty());
    // The kill comes once half the folders have left the target: its link
    // count is two and one for each folder in it.
    int status = 0;
    struct stat st;
    // Polls without a pause so as not to miss the moment. With 2000 folders it goes on while the
    // link count is above 2 + 1000 = 1002, and ends early if the child finishes first.
    while (::waitpid(child, &status, WNOHANG) == 0 &&
           (::stat(target.c_str(), &st) != 0 || st.st_nlink > 2 + kFolders / 2)) {
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);

    // If the work folder is gone, the swap was completed before the kill and there is nothing to
    // clean up.
    if (fs::exists(work)) {
      killedHalfWay = fs::is_symlink(work + "/.doscmd-return");
      // The link test matters: is_directory follows links, and the note in the work leads to the
      // target, so it would be counted as one folder too many.
      auto folders = [](const std::string& in) {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(in))
          count += entry.is_directory() && !entry.is_symlink();
        return count;
      };
      // Checked before the cleanup: wherever the kill struck, the two places together hold all
      // 2000.
      EXPECT_EQ(folders(target) + folders(work), kFolders);
      EXPECT_TRUE(host_.removeAbandoned(root_, fs::path(work).filename()));
    }
    EXPECT_FALSE(fs::exists(work));
    int back = 0;
    for (const auto& entry : fs::directory_iterator(target)) {
      // Passes over M1, which is in the target when the kill came after the exchange.
      if (!entry.is_directory()) continue;
      const std::string name = entry.path().filename();
      // Folder F17 was given a file saying "17", so this also shows that contents and names still
      // belong together.
      EXPECT_EQ(read(entry.path() / "kept"), name.substr(1));
      ++back;
    }
    EXPECT_EQ(back, kFolders);
  }
  // Without such a kill the checks above would have proved little, so the test fails rather than
  // pass unnoticed.
  EXPECT_TRUE(killedHalfWay) << "no kill landed while folders were on their way";
}

TEST_F(DosHostFsTest, APrivateFolderIsRemovedWithoutFollowingItsLinks) {
  fs::create_directory(at("keep"));
  write(at("keep/precious"), "p");
  std::optional<std::string> work = host_.makePrivateFolder(root_);
  ASSERT_TRUE(work);
  EXPECT_EQ(fs::status(*work).permissions(), fs::perms::owner_all);
  // One link to a folder and one to a file, both leading out of the work folder: a removal that
  // followed either would reach "precious".
  fs::create_directory_symlink(at("keep"), *work + "/dirlink");
  fs::create_symlink(at("keep/precious"), *work + "/filelink");
  fs::create_directories(*work + "/sub/deeper");
  write(*work + "/sub/deeper/x", "x");
  host_.removeTree(*work);
  EXPECT_FALSE(fs::exists(*work));
  EXPECT_EQ(read(at("keep/precious")), "p");
}
// A work folder made while descriptors last is still removed once none is
// left: its mark gives its own back first.
TEST_F(DosHostFsTest, AWorkFolderIsRemovedWhenNoDescriptorIsLeft) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' checks need descriptors of their own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizers' checks need descriptors of their own";
#endif
#endif
  const std::string root = root_;
  // Runs in a child because the limit on open files holds for the whole process and would hinder
  // the tests that follow.
  std::string seen = runInChild([&] {
    DosHostFs& fs = systemDosHostFs();
    std::optional<std::string> work = fs.makePrivateFolder(root);
    if (!work) return std::string("<no folder>");
    // Gives the tree some content, so that removal has to go into the folder and not merely delete
    // an empty one.
    write(*work + "/partial", "x");
    if (!allowNoMoreFiles()) return std::string("<no limit>");
    fs.removeTree(*work);
    return std::string(fs::exists(*work) ? "left" : "removed");
  });
  // The other answers name the step that went wrong, so a failed setup is not mistaken for a
  // failed removal.
  EXPECT_EQ(seen, "removed");
}

TEST_F(DosHostFsTest, AWorkEntryIsRemovedOnlyOnceItsMakerIsGone) {
  std::optional<std::string> ours = host_.makePrivateFolder(root_);
  ASSERT_TRUE(ours);
  // Cuts off root_ and the slash after it, since removeAbandoned takes the folder and the name
  // apart.
  std::string name = ours->substr(root_.size() + 1);
  ASSERT_TRUE(isWorkName(name)) << name;
  EXPECT_FALSE(host_.removeAbandoned(root_, name));  // still in use: its lock is held
  EXPECT_TRUE(fs::exists(*ours));
  // What a run killed outright leaves: the entries, and no lock on them.
  fs::create_directories(at(".doscmd-AbC123/sub"));
  write(at(".doscmd-AbC123/sub/partial"), "x");
  // A copy's work entry is a file and not a folder; the cleanup has to deal with both.
  write(at(".doscmd-x1y2z3"), "half a copy");
  // Starts like a work name but does not have the form isWorkName asks for, so the cleanup must
  // leave it alone.
  write(at(".doscmd-other-name"), "not ours");
  EXPECT_TRUE(host_.removeAbandoned(root_, ".doscmd-AbC123"));
  EXPECT_TRUE(host_.removeAbandoned(root_, ".doscmd-x1y2z3"));
  EXPECT_FALSE(host_.removeAbandoned(root_, ".doscmd-other-name"));
  EXPECT_FALSE(fs::exists(at(".doscmd-AbC123")));
  EXPECT_FALSE(fs::exists(at(".doscmd-x1y2z3")));
  EXPECT_TRUE(fs::exists(at(".doscmd-other-name")));
  host_.removeTree(*ours);
  EXPECT_FALSE(fs::exists(*ours));
}

TEST_F(DosHostFsTest, ACopyOfAFileHeldForWritingIsRefusedAndLeavesNothing) {
  write(at("rgarch.cfg"), "half written");
  write(at("old"), "old copy");
  int held = ::open(at("rgarch.cfg").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Permission to replace does not help: the lock on the source is what refuses the copy.
  EXPECT_EQ(host_.copyFiles({at("rgarch.cfg")}, at("old"), true), HostResult::busy);
  ::close(held);
  EXPECT_EQ(read(at("old")), "old copy");
  for (const auto& entry : fs::directory_iterator(root_)) {
    EXPECT_FALSE(isWorkName(entry.path().filename().string())) << entry.path();
  }
  // Closing the descriptor ended the lock, so the same call now succeeds, which shows that nothing
  // else was in its way.
  EXPECT_EQ(host_.copyFiles({at("rgarch.cfg")}, at("old"), true), HostResult::done);
  EXPECT_EQ(read(at("old")), "half written");
}

TEST_F(DosHostFsTest, ACopyNeverReadsThroughALinkedFolder) {
  fs::create_directories(at("real"));
  write(at("real/f"), "through a link");
  fs::create_directory_symlink(at("real"), at("linked"));
  // The last name is an ordinary file; it is the folder above it that is a link, and that alone
  // has to stop the copy.
  EXPECT_EQ(host_.copyFiles({at("linked/f")}, at("copy"), false), HostResult::failed);
  EXPECT_FALSE(fs::exists(at("copy")));
  // The same file by its real path can be copied, so the refusal above was due to the link.
  EXPECT_EQ(host_.copyFiles({at("real/f")}, at("copy"), false), HostResult::done);
}

TEST_F(DosHostFsTest, ALinkLeadsToAFileInsideTheFolderOrIsTold) {
  fs::create_directories(at("drive/RG"));
  write(at("drive/RG/real.cfg"), "cfg");
  write(at("elsewhere.cfg"), "outside");
  fs::create_symlink(at("drive/RG/real.cfg"), at("drive/absolute"));
  fs::create_symlink("RG/real.cfg", at("drive/relative"));
  fs::create_symlink(at("elsewhere.cfg"), at("drive/out"));
  // Its text is read from the link's own folder, so it climbs out of "drive" to the same file that
  // "out" names in full.
  fs::create_symlink("../elsewhere.cfg", at("drive/up"));
  fs::create_symlink("missing", at("drive/broken"));
  fs::create_symlink(at("drive/RG"), at("drive/folder"));
  const std::string drive = at("drive");
  for (const char* name : {"absolute", "relative"}) {
    LinkEnd end = host_.followLink(drive + "/" + name, drive);
    EXPECT_EQ(end.kind, LinkEnd::Kind::file) << name;
    // Both spellings give one physical path, that of the file itself and not of the link.
    EXPECT_EQ(end.path, at("drive/RG/real.cfg")) << name;
  }
  EXPECT_EQ(host_.followLink(drive + "/out", drive).kind, LinkEnd::Kind::outside);
  EXPECT_EQ(host_.followLink(drive + "/up", drive).kind, LinkEnd::Kind::outside);
  EXPECT_EQ(host_.followLink(drive + "/broken", drive).kind, LinkEnd::Kind::broken);
  // The folder lies inside the root and exists, but an end that is no regular file counts as
  // broken, just like a missing one.
  EXPECT_EQ(host_.followLink(drive + "/folder", drive).kind, LinkEnd::Kind::broken);
}
}  // namespace
}  // namespace archset
