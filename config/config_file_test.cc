/*
 * Exercises ConfigFile in two settings. One fixture runs it on the host's file system in a
 * temporary directory, for locks, permissions, links, special files and process limits; the other
 * runs it on a fake file system whose fail fields make a chosen step return a chosen error. A test
 * calls file_, catches the end of the run as a code or a RunEnd, and then compares the stored
 * bytes, the names present and the registration in openFiles_. Cases that need a second process,
 * another user or a lowered limit run in a child that hands its result back as text.
 */
#include "config/config_file.h"

#include "config/config_records_for_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"
#include "lifecycle/text_length.h"
#include "platform/child_process_for_test.h"
#include "platform/file.h"
#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

namespace fs = std::filesystem;

// The last value is one letter, so its record is 5 bytes long. The tests that want a file of six
// records cut exactly those 5 bytes off the end.
const PathSet kPaths{
    "C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS", "C:\\RG\\PROTOCOL", "C:\\RG\\MSGS",
    "A"};

std::string recordsOf(const PathSet& paths) {
  std::vector<std::string_view> values;
  for (int slot = 1; slot <= PathSet::slotCount; ++slot)
    values.push_back(paths.slot(slot));
  return configRecords(values);
}

// The same, as the text a child process hands back.
std::string codeText(const std::function<void()>& call) {
  return std::to_string(codeValue(endCodeOf(call)));
}
std::string codeText(ErrorCode code) {
  return std::to_string(codeValue(code));
}

// ---------------------------------------------------------------------------
// On the host's file system, in a fresh current directory.

class ConfigFileOnDisk : public ::testing::Test {
 protected:
  static void writeFile(const fs::path& name, std::string_view bytes) {
    // Binary mode here and in readFile keeps CR LF and control bytes as they are, so comparisons
    // see the stored bytes themselves.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string readFile(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::vector<std::string> entries() {
    std::vector<std::string> names;
    // The iterator skips only the two dot entries, so a leftover new file whose name begins with a
    // dot shows up in the list as well.
    for (const auto& entry : fs::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets the tests compare with a fixed list. A leading
    // dot sorts before letters, and capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Members are destroyed from the last to the first: file_ goes while openFiles_, which its
  // destructor may call, and the file system still exist, and the directory goes last.
  ScopedTempDir dir_;
  OpenFiles openFiles_;
  std::unique_ptr<FileSystem> fileSystem_ = newSystemFileSystem();
  ConfigFile file_{openFiles_, *fileSystem_};
};

TEST_F(ConfigFileOnDisk, StoresEachValueBetweenQuotesWithCrLf) {
  file_.openForWriting();
  file_.appendValue("C:\\RG");
  file_.appendValue("");
  file_.close();
  // Spelled out as byte values so that the format is checked without the helpers that build
  // records elsewhere: the first line is the quoted C:\RG with CR LF, the second an empty value,
  // which still takes two quotes and CR LF.
  EXPECT_EQ(readFile("rgarch.cfg"), std::string("\x22\x43\x3A\x5C\x52\x47\x22\x0D\x0A"
                                                "\x22\x22\x0D\x0A"));

  // Values that would be trimmed, split or ended early if they stood without quotes: outer blanks,
  // a comma, a tab, a line end inside the value, nothing at all, and a run of high bytes.
  PathSet awkward{" lead", "trail ", "a,b", "\ttab", "\r\n", "", std::string(255, '\xFF')};
  file_.rewrite(awkward);
  file_.close();
  std::size_t valueBytes = 0;
  for (int slot = 1; slot <= PathSet::slotCount; ++slot)
    valueBytes += awkward.slot(slot).size();
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(awkward));
  // Seven records add 4 bytes each, 28 together. The values have 5 + 6 + 3 + 4 + 2 + 0 + 255 = 275
  // bytes, so the file has 303.
  EXPECT_EQ(fs::file_size("rgarch.cfg"), 28 + valueBytes);
  EXPECT_EQ(file_.readPathSet(), awkward);
}

TEST_F(ConfigFileOnDisk, AnExistingFileStaysUntilTheFirstValueAndEachValueIsStoredAtOnce) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  file_.openForWriting();
  // The open has taken the lock but stored nothing, so the seven old records are still there.
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(kPaths));
  EXPECT_TRUE(file_.isOpen());
  EXPECT_FALSE(openFiles_.empty());
  // The first store after the open replaces the seven old records with this one; the second then
  // writes both X and Y.
  file_.appendValue("X");
  EXPECT_EQ(readFile("rgarch.cfg"), "\"X\"\r\n");  // not held back in a buffer
  file_.appendValue("Y");
  EXPECT_EQ(readFile("rgarch.cfg"), "\"X\"\r\n\"Y\"\r\n");
  openFiles_.closeAll();  // the end of the run
  EXPECT_FALSE(file_.isOpen());
  EXPECT_TRUE(openFiles_.empty());
  file_.close();  // not open: nothing happens
  EXPECT_EQ(readFile("rgarch.cfg"), "\"X\"\r\n\"Y\"\r\n");
  // Two stores made two new files. A single name left shows that both were renamed into place.
  EXPECT_EQ(entries(), std::vector<std::string>{"rgarch.cfg"});

  // A missing file is made empty at the open, so that there is one to hold.
  fs::remove("rgarch.cfg");
  file_.openForWriting();
  EXPECT_EQ(entries(), std::vector<std::string>{"rgarch.cfg"});
  EXPECT_EQ(readFile("rgarch.cfg"), "");
}

TEST_F(ConfigFileOnDisk, RewriteLeavesExactlyTheGivenValuesAndStaysOpen) {
  file_.rewrite(kPaths);
  PathSet changed = kPaths;
  // Four bytes shorter than the value it replaces, so a store that wrote over the old bytes would
  // leave a tail behind and the comparison below would fail.
  changed.mainDir = "D";
  // The file is already open for writing here, so this call goes straight to the store, while the
  // first rewrite had to open and create the file.
  file_.rewrite(changed);
  EXPECT_TRUE(file_.isOpen());
  EXPECT_FALSE(openFiles_.empty());
  openFiles_.closeAll();
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(changed));
  EXPECT_EQ(entries(), std::vector<std::string>{"rgarch.cfg"});
}

TEST_F(ConfigFileOnDisk, RewriteThenReadGivesBackAnyStorableValues) {
  // A fixed seed makes a failing round come back on the next run with the same library; the round
  // number in the message tells which one it was.
  std::mt19937 random(7001);
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int round = 0; round < 300; ++round) {
    PathSet paths;
    for (int slot = 1; slot <= PathSet::slotCount; ++slot) {
      for (int n = length(random); n > 0; --n) {
        int b = byte(random);
        // A double quote would end the quoted value early, and 0x1A is taken as the end of the
        // data. Skipping them can leave a value shorter than the drawn length. CR, LF and commas
        // stay in and have to survive between the quotes; zero bytes are not drawn, as the range
        // starts at 1.
        if (b != 0x22 && b != 0x1A) paths.slot(slot).push_back(static_cast<char>(b));
      }
    }
    file_.rewrite(paths);
    file_.close();
    // Reading opens and closes the file by itself, so the next round begins with a closed file and
    // its rewrite opens it anew.
    ASSERT_EQ(file_.readPathSet(), paths) << "round " << round;
    ASSERT_TRUE(openFiles_.empty());
  }
}

TEST_F(ConfigFileOnDisk, ReadsByTheReaderRulesAndClosesAfterTheSeventhValue) {
  // The text mixes the forms the reader accepts: blanks around an unquoted value are dropped, a
  // comma or a lone CR separates values as CR LF does, quotes are taken off, and 0x1A ends the
  // data, so the seventh value is A without the garbage.
  writeFile("rgarch.cfg",
            "  C:\\RG  \r\nC:\\RG\\DATA,C:\\RG\\MISC\r\"C:\\RG\\MENUS\"\r\n"
            "C:\\RG\\PROTOCOL\r\nC:\\RG\\MSGS\r\nA\x1A garbage");
  EXPECT_EQ(file_.readPathSet(), kPaths);
  EXPECT_FALSE(file_.isOpen());
  EXPECT_TRUE(openFiles_.empty());
}

TEST_F(ConfigFileOnDisk, AFailedReadChangesNothingOnTheDisk) {
  // Dropping the 5 bytes of the last record leaves six whole ones, so the read fails on slot 7 and
  // not in the middle of a value.
  const std::string sixRecords = recordsOf(kPaths).substr(0, recordsOf(kPaths).size() - 5);
  writeFile("rgarch.cfg", sixRecords);
  auto before = fs::last_write_time("rgarch.cfg");
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::inputPastEndOfFile);
  EXPECT_FALSE(file_.isOpen());
  EXPECT_TRUE(openFiles_.empty());
  EXPECT_EQ(readFile("rgarch.cfg"), sixRecords);
  // Equal bytes alone would not rule out that the file was written again with the same content;
  // the unchanged time adds that evidence.
  EXPECT_EQ(fs::last_write_time("rgarch.cfg"), before);

  writeFile("rgarch.cfg", "");
  // With no data at all the first slot already runs past the end, and the code is the same as for
  // six records.
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::inputPastEndOfFile);
  EXPECT_EQ(fs::file_size("rgarch.cfg"), 0u);
}

TEST_F(ConfigFileOnDisk, AMissingFileIsNotFoundAndNotCreated) {
  // Opening for reading has no step that creates a file: when neither the exact name nor a variant
  // exists, tryOpen gives back the failure of the first attempt.
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::fileNotFound);
  EXPECT_TRUE(entries().empty());
  EXPECT_TRUE(openFiles_.empty());
}

TEST_F(ConfigFileOnDisk, ADirectoryInThePlaceOfTheFileIsAnAccessError) {
  fs::create_directory("rgarch.cfg");
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::pathFileAccessError);
  EXPECT_EQ(endCodeOf([&] { file_.openForWriting(); }), ErrorCode::pathFileAccessError);
  EXPECT_TRUE(openFiles_.empty());
  // Neither failed open removed the directory or put a file in its place.
  EXPECT_TRUE(fs::is_directory("rgarch.cfg"));
}

// Anything but a regular file fails at once, as a file that cannot be opened
// for that use; nothing is read from it or written to it.
TEST_F(ConfigFileOnDisk, OnlyARegularFileIsOpened) {
  // Each row makes one kind of entry under the file's name and gives the code expected from a read
  // and from an open for writing. The directory is the one kind for which both codes are the same.
  struct Case {
    const char* name;
    std::function<void()> make;
    ErrorCode reading, writing;
  };
  const Case cases[] = {
      {"FIFO", [] { ASSERT_EQ(::mkfifo("rgarch.cfg", 0666), 0); }, ErrorCode::fileNotFound,
       ErrorCode::pathFileAccessError},
      {"link to /dev/zero", [] { fs::create_symlink("/dev/zero", "rgarch.cfg"); },
       ErrorCode::fileNotFound, ErrorCode::pathFileAccessError},
      {"link to /dev/null", [] { fs::create_symlink("/dev/null", "rgarch.cfg"); },
       ErrorCode::fileNotFound, ErrorCode::pathFileAccessError},
      {"socket",
       [] {
         // Binding the socket is what creates the entry in the directory. The entry outlives the
         // descriptor, so the file system still shows a socket after the close.
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The address field is a small fixed array. The relative name fits with its terminating
         // zero, whereas the full path of a temporary directory might not.
         std::strcpy(address.sun_path, "rgarch.cfg");
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       ErrorCode::fileNotFound, ErrorCode::pathFileAccessError},
      {"directory", [] { fs::create_directory("rgarch.cfg"); }, ErrorCode::pathFileAccessError,
       ErrorCode::pathFileAccessError},
  };
  for (const Case& c : cases) {
    c.make();
    EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), c.reading) << c.name;
    // Two checks in one: the inner one wants no value, the outer one wants the attempt to return
    // without ending the run.
    EXPECT_EQ(endCodeOf([&] { EXPECT_EQ(file_.tryReadPathSet(), std::nullopt) << c.name; }),
              ErrorCode::none)
        << c.name;
    EXPECT_EQ(endCodeOf([&] { file_.openForWriting(); }), c.writing) << c.name;
    EXPECT_TRUE(openFiles_.empty()) << c.name;
    // For a link this removes the link itself and not the device it leads to, which makes the name
    // free for the next row.
    fs::remove("rgarch.cfg");
  }
  // A FIFO with a reader waiting on it is refused for writing all the same.
  ASSERT_EQ(::mkfifo("rgarch.cfg", 0666), 0);
  // Without O_NONBLOCK this open would wait for a writer. With a reader present the system itself
  // would let a writer open the FIFO, so a refusal here has to come from the check of the file's
  // type.
  int reader = ::open("rgarch.cfg", O_RDONLY | O_NONBLOCK);
  EXPECT_EQ(endCodeOf([&] { file_.openForWriting(); }), ErrorCode::pathFileAccessError);
  ::close(reader);
}

TEST_F(ConfigFileOnDisk, AValueLongerThanTheLongestTextIsIllegal) {
  writeFile("rgarch.cfg", recordsOf(kPaths) + configRecord(std::string(kMaxTextLength, 'x')));
  // The long value stands in an eighth record. readValues stops after slot 7, so that record is
  // not parsed and the seven paths come back.
  EXPECT_EQ(file_.readPathSet(), kPaths);
  // Now the long value is first and one byte over the limit, so the read stops at slot 1 and the
  // good records after it do not matter.
  writeFile("rgarch.cfg", configRecord(std::string(kMaxTextLength + 1, 'x')) + recordsOf(kPaths));
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::illegalFunctionCall);
  EXPECT_FALSE(file_.isOpen());
  EXPECT_TRUE(openFiles_.empty());
}

TEST_F(ConfigFileOnDisk, ACurrentDirectoryThatIsGoneIsPathNotFoundForWriting) {
  fs::create_directory("gone");
  fs::current_path("gone");
  // The path comes from dir_ because a plain "gone" would now be looked up inside the folder being
  // removed.
  fs::remove(dir_.path() / "gone");
  ErrorCode writing = endCodeOf([&] { file_.openForWriting(); });
  ErrorCode reading = endCodeOf([&] { file_.readPathSet(); });
  // The current directory belongs to the whole process, so the test goes back before it checks
  // anything; the two codes were collected beforehand.
  fs::current_path(dir_.path());
  // The same lost folder gives two codes: opening for writing reports the path as missing, opening
  // for reading the file.
  EXPECT_EQ(writing, ErrorCode::pathNotFound);
  EXPECT_EQ(reading, ErrorCode::fileNotFound);
}

TEST_F(ConfigFileOnDisk, TheNameInCapitalsIsTheSameFile) {
  writeFile("RGARCH.CFG", recordsOf(kPaths));
  // The open of the exact name finds nothing, so the name in capitals is picked from the
  // directory's entries and opened in a second attempt.
  EXPECT_EQ(file_.readPathSet(), kPaths);

  PathSet changed = kPaths;
  changed.targetDrive = "B";
  file_.rewrite(changed);
  file_.close();
  EXPECT_EQ(entries(), std::vector<std::string>{"RGARCH.CFG"});  // rewritten, not doubled
  EXPECT_EQ(readFile("RGARCH.CFG"), recordsOf(changed));

  // The exact name wins over a variant.
  writeFile("rgarch.cfg", recordsOf(kPaths));
  // Both spellings exist from here on. The exact name opens at the first attempt, so the directory
  // is not searched.
  EXPECT_EQ(file_.readPathSet(), kPaths);
  file_.rewrite(PathSet{});
  file_.close();
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(PathSet{}));
  // Still the version with drive B from before: the last rewrite went to the other file.
  EXPECT_EQ(readFile("RGARCH.CFG"), recordsOf(changed));
}

// The lock goes with the name across every replacement: before the first
// value, after it and after a rewrite, another editor and a reader are
// refused at once.
TEST_F(ConfigFileOnDisk, AFileLockedByAnotherProcessIsPermissionDenied) {
  // Plays a second editor in a process of its own, with its own registry and ConfigFile. Its text
  // holds the code of a read, the code of an open for writing, whether the silent read gave
  // values, and whether a file stayed registered.
  auto otherProcess = [] {
    return runInChild([] {
      OpenFiles openFiles;
      ConfigFile other(openFiles);
      std::string tried = other.tryReadPathSet() ? "read" : "nothing";  // and no report
      return codeText([&] { other.readPathSet(); }) + " " +
             codeText([&] { other.openForWriting(); }) + " " + tried + " " +
             (openFiles.empty() ? "empty" : "open");
    });
  };
  // A lock held elsewhere should give the same code twice, no values from the silent read, and
  // nothing left registered.
  const std::string refused = codeText(ErrorCode::permissionDenied) + " " +
                              codeText(ErrorCode::permissionDenied) + " nothing empty";
  writeFile("rgarch.cfg", recordsOf(kPaths));
  file_.openForWriting();
  EXPECT_EQ(otherProcess(), refused) << "before the first value";
  // From here on the name belongs to a different file than the one locked at the open, so the next
  // check depends on the lock of the replacement.
  file_.appendValue("held");
  EXPECT_EQ(otherProcess(), refused) << "after the first value";
  file_.rewrite(kPaths);
  EXPECT_EQ(otherProcess(), refused) << "after a rewrite";
  // The refused writer changed nothing.
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(kPaths));
  file_.close();

  // Closing has let the lock go, so another process can now open the file for writing. It stores
  // nothing, and the file is released when its ConfigFile is destroyed.
  std::string afterClose = runInChild([] {
    OpenFiles openFiles;
    ConfigFile other(openFiles);
    return codeText([&] { other.openForWriting(); });
  });
  EXPECT_EQ(afterClose, codeText(ErrorCode::none));
}

TEST_F(ConfigFileOnDisk, AFileWithoutReadPermissionIsAnAccessErrorOrNothingToTry) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  // Takes away the permissions of the owner too, so the outcome is the same whether the child runs
  // as the owner or as another user.
  fs::permissions("rgarch.cfg", fs::perms::none);
  std::string child = runInChild([] {
    // Permission bits do not hold root back, so under root the child has to become another user
    // first. Doing it in a child leaves the test process as it was. If the change fails, the
    // returned text fails the comparison and says why.
    if (isRoot() && !becomeNobody()) return std::string("could not leave root");
    OpenFiles openFiles;
    ConfigFile file(openFiles);
    std::string tried = file.tryReadPathSet() ? "read" : "nothing";
    return codeText([&] { file.readPathSet(); }) + " " + tried + " " +
           (openFiles.empty() ? "empty" : "open");
  });
  EXPECT_EQ(child, codeText(ErrorCode::pathFileAccessError) + " nothing empty");
  // The parent may be the plain owner, who needs read permission back to compare the content.
  fs::permissions("rgarch.cfg", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(kPaths));
}

TEST_F(ConfigFileOnDisk, AFileWithoutWritePermissionIsAnAccessError) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  fs::permissions("rgarch.cfg",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Lets a child that has changed its user enter the directory and find the file by name; without
  // this the folder could refuse it, and the file's own permissions would not be what is tested.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  std::string child = runInChild([] {
    if (isRoot() && !becomeNobody()) return std::string("could not leave root");
    OpenFiles openFiles;
    ConfigFile file(openFiles);
    // Reading must still work here, which shows that the refusals after it concern writing alone.
    std::string read = file.readPathSet() == kPaths ? "read" : "misread";
    // No file is open for writing when rewrite is called, so it makes its own attempt to open one
    // and fails with the same code.
    return read + " " + codeText([&] { file.openForWriting(); }) + " " +
           codeText([&] { file.rewrite(kPaths); });
  });
  EXPECT_EQ(child, "read " + codeText(ErrorCode::pathFileAccessError) + " " +
                       codeText(ErrorCode::pathFileAccessError));
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(kPaths));
}

// The new file is made beside the old one: a folder that takes no new entry
// refuses the first store, and the file stays as it was.
TEST_F(ConfigFileOnDisk, AFolderThatTakesNoNewFileRefusesTheStore) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  // The file itself is writable for everybody, so that a refusal can only come from the folder.
  fs::permissions("rgarch.cfg", fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::group_write |
                                    fs::perms::others_read | fs::perms::others_write);
  // Read and search permission without write: the name can be opened, but no entry can be added
  // beside it.
  fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  std::string child = runInChild([] {
    if (isRoot() && !becomeNobody()) return std::string("could not leave root");
    OpenFiles openFiles;
    ConfigFile file(openFiles);
    // The open needs nothing but the existing file and is granted; the first store needs a new
    // entry in the folder and is refused.
    return codeText([&] { file.openForWriting(); }) + " " +
           codeText([&] { file.appendValue("X"); });
  });
  // The folder gets its write permission back, without which its entries could not be removed
  // after the test by an ordinary user.
  fs::permissions(dir_.path(), fs::perms::owner_all);
  EXPECT_EQ(child, codeText(ErrorCode::none) + " " + codeText(ErrorCode::pathFileAccessError));
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(kPaths));
  EXPECT_EQ(entries(), std::vector<std::string>{"rgarch.cfg"});
}

TEST_F(ConfigFileOnDisk, AFullDiskLeavesTheOldFileWholeAndNothingBesideIt) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  std::string child = runInChild([] {
    // A limit of 20 bytes for a file stands in for the full disk. It is set in a child because it
    // holds for the whole process.
    if (!limitFileSize(20)) return std::string("no limit");
    OpenFiles openFiles;
    ConfigFile file(openFiles);
    file.openForWriting();
    // 4 bytes and 4 around them make a record of 8, below the limit of 20. This version is the one
    // that has to survive the failing rewrite.
    file.appendValue("fits");
    // Six empty records take 24 bytes and the last one 8 + 4 = 12, together 36, so the new file
    // cannot be written in full.
    std::string code = codeText([&] { file.rewrite(PathSet{"", "", "", "", "", "", "too long"}); });
    return code + (file.isOpen() || !openFiles.empty() ? " still open" : " closed");
  });
  EXPECT_EQ(child, codeText(ErrorCode::diskFull) + " closed");
  EXPECT_EQ(readFile("rgarch.cfg"), "\"fits\"\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"rgarch.cfg"});
}

// The new file takes the old one's permissions, and a link named rgarch.cfg
// stays a link: the file it leads to is the one replaced.
TEST_F(ConfigFileOnDisk, ARewriteKeepsThePermissionsAndALink) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  // A set of permissions chosen on purpose: a new file made with different ones would show in the
  // comparison after the rewrite.
  fs::permissions("rgarch.cfg",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  file_.rewrite(PathSet{});
  file_.close();
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(PathSet{}));
  // The mask keeps the read, write and execute bits for owner, group and others and drops the
  // special bits.
  EXPECT_EQ(fs::status("rgarch.cfg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_directory("real");
  fs::rename("rgarch.cfg", "real/kept.cfg");
  // The target is relative to the folder that holds the link, here the current directory.
  fs::create_symlink("real/kept.cfg", "rgarch.cfg");
  file_.rewrite(kPaths);
  file_.close();
  EXPECT_TRUE(fs::is_symlink("rgarch.cfg"));
  EXPECT_EQ(readFile("real/kept.cfg"), recordsOf(kPaths));
  EXPECT_EQ(entries(), (std::vector<std::string>{"real", "rgarch.cfg"}));
  // A new version of a linked file is made in the folder of the real file, so a leftover would
  // show there and not in the current directory.
  EXPECT_EQ(std::distance(fs::directory_iterator("real"), fs::directory_iterator{}), 1);
}

// A new file that a killed run left behind is no configuration to a reader,
// and the next store removes it.
TEST_F(ConfigFileOnDisk, ANewFileLeftByAKilledRunIsIgnoredAndRemoved) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  writeFile(".rgarch.cfg.a1B2c3", "\"half");
  EXPECT_EQ(file_.readPathSet(), kPaths);
  file_.openForWriting();
  // Opening replaces nothing, so the leftover is still present after it; the store that follows
  // clears it away.
  EXPECT_EQ(entries(), (std::vector<std::string>{".rgarch.cfg.a1B2c3", "rgarch.cfg"}));
  file_.appendValue("X");
  file_.close();
  EXPECT_EQ(entries(), std::vector<std::string>{"rgarch.cfg"});
}

TEST_F(ConfigFileOnDisk, NoFreeDescriptorIsTooManyFiles) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  std::string child = runInChild([] {
    // Set in a child, since a process without free descriptors could not go on with the other
    // tests.
    if (!allowNoMoreFiles()) return std::string("no limit");
    OpenFiles openFiles;
    ConfigFile file(openFiles);
    // The failure is not that of a missing file, so tryOpen returns it at once, without looking
    // for a variant or creating anything.
    return codeText([&] { file.openForWriting(); }) + " " + codeText([&] { file.readPathSet(); });
  });
  EXPECT_EQ(child, codeText(ErrorCode::tooManyFiles) + " " + codeText(ErrorCode::tooManyFiles));
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(kPaths));
}

// ---------------------------------------------------------------------------
// Through a file system that fails where a test tells it to.

class FakeFileSystem final : public FileSystem {
 public:
  // Content by exact name, so spellings that differ in case are separate entries. An open FakeFile
  // keeps the name and looks its bytes up here at each read.
  std::map<std::string, std::string> files;
  // The error each step fails with; none: it succeeds.
  FileError failOpen = FileError::none;
  FileError failRead = FileError::none;
  FileError failReplace = FileError::none;  // making the new version
  FileError failWrite = FileError::none;
  std::size_t writeTakes = 0;  // bytes a failing write still stores
  FileError failSync = FileError::none;
  FileError failCommit = FileError::none;
  FileError failClose = FileError::none;
  // Raised when a FakeFile is made and lowered once when it is closed or destroyed, so a value
  // above zero after a failure means that a file was not let go.
  int openFiles = 0;
  int replacements = 0;            // new versions not yet committed or removed
  std::vector<std::string> steps;  // what was done to new versions, in order

  // Refers to the file system that made it and changes its counter even on destruction, so that
  // object has to outlive it.
  class FakeFile final : public File {
   public:
    FakeFile(FakeFileSystem& owner, std::string name, bool writing)
        : owner_(owner), name_(std::move(name)), writing_(writing) {
      ++owner_.openFiles;
    }
    ~FakeFile() override { release(); }
    FileRead read(char* buffer, std::size_t size) override {
      if (owner_.failRead != FileError::none) return {0, {owner_.failRead, FileStep::reading}};
      const std::string& content = owner_.files[name_];
      // Gives at most what is left. With 5 bytes of content and a buffer of 4096 the first call
      // returns 5 and the second 0 with a good status, which is how the data ends.
      std::size_t n = std::min(size, content.size() - position_);
      content.copy(buffer, n, position_);
      position_ += n;
      return {n, {}};
    }
    FileWrite write(std::string_view) override {
      // Stores go through a replacement, so a call of this method is itself a test failure; the
      // error returned also stops the store.
      ADD_FAILURE() << "the file is written in place";
      return {0, {FileError::other, FileStep::writing}};
    }
    FileStatus sync() override { return {}; }
    FileStatus close() override {
      // The file counts as let go even when the close reports an error, so the tests can ask for a
      // count of zero after a failed close.
      release();
      return {owner_.failClose, writing_ ? FileStep::writing : FileStep::reading};
    }

   private:
    void release() {
      // close and the destructor both come here; the flag makes the second call leave the counter
      // alone.
      if (open_) --owner_.openFiles;
      open_ = false;
    }
    FakeFileSystem& owner_;
    std::string name_;
    bool writing_;
    std::size_t position_ = 0;
    bool open_ = true;
  };

  // Collects the new version in content_ and leaves the owner's files alone until commit, so a
  // store that stops earlier cannot change what is under the name.
  class FakeReplacement final : public FileReplacement {
   public:
    FakeReplacement(FakeFileSystem& owner, std::string name)
        : owner_(owner), name_(std::move(name)) {
      ++owner_.replacements;
    }
    ~FakeReplacement() override {
      // An object destroyed before its commit stands for a new file that was cleaned up. A
      // committed one has already been taken off the count.
      if (!committed_) --owner_.replacements;
    }
    FileWrite write(std::string_view bytes) override {
      // Noted before the failure is looked at, so a step that fails appears in the list as well.
      // sync and commit do the same.
      owner_.steps.push_back("write " + std::string(bytes));
      if (owner_.failWrite != FileError::none) {
        // Models a write that stops partway. substr cuts the length to what is there, so a
        // writeTakes of 5 takes the whole 5-byte record of X but only 5 of the bytes of a longer
        // text, and both are reported as failed.
        std::string_view taken = bytes.substr(0, owner_.writeTakes);
        content_ += taken;
        return {taken.size(), {owner_.failWrite, FileStep::writing}};
      }
      content_ += bytes;
      return {bytes.size(), {}};
    }
    FileStatus sync() override {
      owner_.steps.push_back("sync");
      return {owner_.failSync, FileStep::writing};
    }
    FileOpen commit() override {
      owner_.steps.push_back("commit");
      // Leaves before files and committed_ change: the old content stays, and the destructor takes
      // the new version off the count.
      if (owner_.failCommit != FileError::none)
        return {nullptr, {owner_.failCommit, FileStep::writing}};
      owner_.files[name_] = content_;
      committed_ = true;
      --owner_.replacements;
      // The new file comes back open for writing. Until ConfigFile closes the old one there are
      // two open files, afterwards one again.
      return {std::make_unique<FakeFile>(owner_, name_, true), {}};
    }

   private:
    FakeFileSystem& owner_;
    std::string name_;
    std::string content_;
    bool committed_ = false;
  };

  FileOpen open(std::string_view name, FileOpenMode mode) override {
    const FileStep step =
        mode == FileOpenMode::read ? FileStep::openForReading : FileStep::openForWriting;
    // Comes before the lookup, so a chosen error applies to names that exist as well as to those
    // that do not.
    if (failOpen != FileError::none) return {nullptr, {failOpen, step}};
    auto it = files.find(std::string(name));
    if (it == files.end()) {
      // Reading and writeExisting report a missing name, and only writeOrCreate adds an empty
      // entry. tryOpen relies on that difference to look for a variant before it creates a file.
      if (mode != FileOpenMode::writeOrCreate) {
        return {nullptr, {FileError::notFound, step}};
      }
      it = files.emplace(std::string(name), "").first;
    }
    return {std::make_unique<FakeFile>(*this, it->first, mode != FileOpenMode::read), {}};
  }

  FileReplace replace(std::string_view name) override {
    steps.push_back("replace " + std::string(name));
    if (failReplace != FileError::none) return {nullptr, {failReplace, FileStep::openForWriting}};
    return {std::make_unique<FakeReplacement>(*this, std::string(name)), {}};
  }

  std::vector<std::string> currentDirectoryNames() override {
    std::vector<std::string> names;
    for (const auto& [name, content] : files)
      names.push_back(name);
    return names;
  }
};

class ConfigFileFailing : public ::testing::Test {
 protected:
  // The end of the run that call makes; the file must be released and
  // unregistered by then.
  RunEnd endOf(const std::function<void()>& call) {
    RunEnd end = runEndOf(call);
    EXPECT_NE(end.code, ErrorCode::none) << "the call did not end the run";
    EXPECT_FALSE(file_.isOpen());
    EXPECT_TRUE(openFiles_.empty());
    // The two checks above look at ConfigFile and its registry; this one shows that the File
    // object behind them was let go too.
    EXPECT_EQ(fake_.openFiles, 0);
    return end;
  }

  // Declared first so that it is destroyed last: a file still open in file_ lowers the counter of
  // this object when it goes.
  FakeFileSystem fake_;
  OpenFiles openFiles_;
  ConfigFile file_{openFiles_, fake_};
};

// Each store is a whole new file: made beside the old one, written with
// every record so far, flushed, and only then put in its place.
TEST_F(ConfigFileFailing, EachStoreWritesSyncsAndThenReplacesTheWholeFile) {
  // Stored in capitals so that the steps below also show which name is handed to replace.
  fake_.files["RGARCH.CFG"] = recordsOf(kPaths);
  file_.openForWriting();
  EXPECT_TRUE(fake_.steps.empty());
  EXPECT_EQ(fake_.files["RGARCH.CFG"], recordsOf(kPaths));  // untouched until the first value
  file_.appendValue("A");
  file_.appendValue("B");
  // The second write repeats A before B: a store hands over the complete content and not just the
  // new record.
  EXPECT_EQ(fake_.steps, (std::vector<std::string>{"replace RGARCH.CFG", "write \"A\"\r\n", "sync",
                                                   "commit", "replace RGARCH.CFG",
                                                   "write \"A\"\r\n\"B\"\r\n", "sync", "commit"}));
  EXPECT_EQ(fake_.files["RGARCH.CFG"], "\"A\"\r\n\"B\"\r\n");

  fake_.steps.clear();
  file_.rewrite(kPaths);
  // Seven records and nothing of A and B, although they were stored since the same open.
  EXPECT_EQ(fake_.steps,
            (std::vector<std::string>{"replace RGARCH.CFG", "write " + recordsOf(kPaths), "sync",
                                      "commit"}));
  EXPECT_EQ(fake_.openFiles, 1);  // the old file was let go, the new one is held
  file_.close();
  EXPECT_EQ(fake_.openFiles, 0);
  EXPECT_EQ(fake_.files.size(), 1u);  // kept its name, nothing beside it
  EXPECT_EQ(fake_.replacements, 0);
}

TEST_F(ConfigFileFailing, AStoreThatFailsAtAnyStepLeavesTheOldFileAndNoNewOne) {
  // The expected code depends on the step as well as on the error: diskFull while the new file is
  // made is reported as tooManyFiles, while the same error from a write or a sync stays diskFull.
  struct Step {
    const char* name;
    // A pointer to one of the fake's fail fields, so that a row can choose which step fails.
    FileError FakeFileSystem::*failure;
    FileError error;
    ErrorCode code;
  } steps[] = {
      {"make", &FakeFileSystem::failReplace, FileError::diskFull, ErrorCode::tooManyFiles},
      {"make", &FakeFileSystem::failReplace, FileError::accessDenied,
       ErrorCode::pathFileAccessError},
      {"write", &FakeFileSystem::failWrite, FileError::diskFull, ErrorCode::diskFull},
      {"write", &FakeFileSystem::failWrite, FileError::fileTooLarge, ErrorCode::diskFull},
      {"sync", &FakeFileSystem::failSync, FileError::diskFull, ErrorCode::diskFull},
      {"sync", &FakeFileSystem::failSync, FileError::ioError, ErrorCode::deviceFault},
      {"commit", &FakeFileSystem::failCommit, FileError::ioError, ErrorCode::deviceFault},
  };
  for (const Step& step : steps) {
    // Both ways into store are tried with the seven rows, which gives 14 rounds.
    for (bool rewriting : {false, true}) {
      // Assigns into the same object, so the reference held by file_ stays valid. The round before
      // must have let its file go, which endOf checks; otherwise its late release would upset the
      // new counter.
      fake_ = FakeFileSystem{};
      fake_.files["rgarch.cfg"] = recordsOf(kPaths);
      // Matters for the write rows: some bytes are taken before the error, and none of them may
      // reach the file under the name.
      fake_.writeTakes = 5;
      file_.openForWriting();
      fake_.*step.failure = step.error;
      auto store = [&] {
        if (rewriting) {
          file_.rewrite(PathSet{});
        } else {
          file_.appendValue("X");
        }
      };
      EXPECT_EQ(endOf(store).code, step.code) << step.name;
      EXPECT_EQ(fake_.files["rgarch.cfg"], recordsOf(kPaths)) << step.name;
      EXPECT_EQ(fake_.replacements, 0) << step.name;
      EXPECT_EQ(fake_.files.size(), 1u) << step.name;
    }
  }
}

TEST_F(ConfigFileFailing, EveryStepReportsItsFailureAfterReleasingTheFile) {
  struct Step {
    const char* name;
    FileError FakeFileSystem::*failure;
    // Takes the ConfigFile as an argument, so that the table can be written without the fixture's
    // object.
    std::function<void(ConfigFile&)> call;
  } steps[] = {
      {"open to write", &FakeFileSystem::failOpen, [](ConfigFile& f) { f.openForWriting(); }},
      {"open to read", &FakeFileSystem::failOpen, [](ConfigFile& f) { f.readPathSet(); }},
      {"read", &FakeFileSystem::failRead, [](ConfigFile& f) { f.readPathSet(); }},
      {"make the new file", &FakeFileSystem::failReplace, [](ConfigFile& f) { f.rewrite(kPaths); }},
      {"write", &FakeFileSystem::failWrite, [](ConfigFile& f) { f.rewrite(kPaths); }},
      {"sync", &FakeFileSystem::failSync, [](ConfigFile& f) { f.rewrite(kPaths); }},
      {"rename", &FakeFileSystem::failCommit, [](ConfigFile& f) { f.rewrite(kPaths); }},
      {"close", &FakeFileSystem::failClose,
       [](ConfigFile& f) {
         // failClose is set already, so the close of the old file inside rewrite fails too. store
         // does not look at that status, and the run ends in the close that follows.
         f.rewrite(kPaths);
         f.close();
       }},
      {"close after reading", &FakeFileSystem::failClose, [](ConfigFile& f) { f.readPathSet(); }},
  };
  // Errors that mean the same in every step (lifecycle/file_failure.h).
  const std::pair<FileError, ErrorCode> failures[] = {
      {FileError::notReady, ErrorCode::diskNotReady},
      {FileError::unknownMedium, ErrorCode::diskMediaError},
      {FileError::damagedData, ErrorCode::deviceIoError},
      {FileError::writeProtected, ErrorCode::permissionDenied},
  };
  for (const Step& step : steps) {
    // Nine steps with four errors each, 36 rounds. The code expected here is the same whichever
    // step fails.
    for (auto [failure, code] : failures) {
      fake_ = FakeFileSystem{};
      fake_.files["rgarch.cfg"] = recordsOf(kPaths);
      fake_.*step.failure = failure;
      EXPECT_EQ(endOf([&] { step.call(file_); }).code, code) << step.name;
      EXPECT_EQ(fake_.replacements, 0) << step.name;
    }
  }
}

// Where readPathSet ends the run, tryReadPathSet gives nothing and reports
// nothing; the file is released and left as it was. Where readPathSet
// reads, it reads the same.
TEST_F(ConfigFileFailing, TryingToReadGivesNothingWhereReadingFailsAndTheSameValuesElsewhere) {
  struct Case {
    const char* name;
    bool exists;
    std::string content;                 // of rgarch.cfg
    FileError FakeFileSystem::*failure;  // null: no step fails
    FileError error;
  };
  const std::string records = recordsOf(kPaths);
  const Case cases[] = {
      {"no file", false, "", nullptr, FileError::none},
      {"empty", true, "", nullptr, FileError::none},
      {"six records", true, records.substr(0, records.size() - 5), nullptr, FileError::none},
      {"a value too long", true, configRecord(std::string(kMaxTextLength + 1, 'x')) + records,
       nullptr, FileError::none},
      {"locked", true, records, &FakeFileSystem::failOpen, FileError::sharingViolation},
      {"refused", true, records, &FakeFileSystem::failOpen, FileError::accessDenied},
      {"drive not ready", true, records, &FakeFileSystem::failOpen, FileError::notReady},
      {"read error", true, records, &FakeFileSystem::failRead, FileError::ioError},
      {"damaged", true, records, &FakeFileSystem::failRead, FileError::damagedData},
      {"close error", true, records, &FakeFileSystem::failClose, FileError::ioError},
  };
  for (const Case& c : cases) {
    fake_ = FakeFileSystem{};
    if (c.exists) fake_.files["rgarch.cfg"] = c.content;
    // Rows without a failing step have a null member pointer, which must not be applied to the
    // object.
    if (c.failure) fake_.*c.failure = c.error;
    // Copied before both reads, so the comparison below also notices an entry that was added or
    // removed.
    const auto before = fake_.files;
    EXPECT_NE(endOf([&] { file_.readPathSet(); }).code, ErrorCode::none) << c.name;
    // Starts with values in it, so the empty result has to come from the call: had the run ended
    // before the assignment, the old values would still be there.
    std::optional<PathSet> tried{kPaths};
    // Uses runEndOf directly because endOf requires that the run was ended, and here it must not
    // be.
    EXPECT_EQ(runEndOf([&] { tried = file_.tryReadPathSet(); }).code, ErrorCode::none) << c.name;
    EXPECT_EQ(tried, std::nullopt) << c.name;
    EXPECT_FALSE(file_.isOpen()) << c.name;
    EXPECT_TRUE(openFiles_.empty()) << c.name;
    EXPECT_EQ(fake_.openFiles, 0) << c.name;
    EXPECT_EQ(fake_.files, before) << c.name;
    // Neither read may have asked for a replacement.
    EXPECT_TRUE(fake_.steps.empty()) << c.name;
  }

  fake_ = FakeFileSystem{};
  // Mixed separators under the name in capitals: the silent read has to find and parse the file
  // just as the reporting one does.
  fake_.files["RGARCH.CFG"] =
      "  C:\\RG  \r\nC:\\RG\\DATA,C:\\RG\\MISC\r\"C:\\RG\\MENUS\"\r\n"
      "C:\\RG\\PROTOCOL\r\nC:\\RG\\MSGS\r\nA\x1A garbage";
  EXPECT_EQ(file_.readPathSet(), kPaths);
  // The read before it closed the file, so this one opens a new FakeFile and starts at the first
  // byte again.
  EXPECT_EQ(file_.tryReadPathSet(), kPaths);
  EXPECT_EQ(fake_.openFiles, 0);
  EXPECT_TRUE(openFiles_.empty());
}

TEST_F(ConfigFileFailing, AFailureOfTheCloseAtTheEndOfTheRunIsReportedOnce) {
  file_.rewrite(kPaths);
  // Set after the rewrite, so the records are in place and the close is what remains to fail.
  fake_.failClose = FileError::ioError;
  EXPECT_EQ(endOf([&] { openFiles_.closeAll(); }).code, ErrorCode::deviceFault);
  openFiles_.closeAll();  // the repeated end sequence finds nothing left to close
  // The failed close loses nothing, since the records were committed before it.
  EXPECT_EQ(fake_.files["rgarch.cfg"], recordsOf(kPaths));
}

TEST_F(ConfigFileFailing, TheReportNamesTheCallersPlace) {
  // Takes the place where it is written, so here.line is this line. The calls below pass it on,
  // and the reported offset has to be this line and not theirs.
  CallSite here{};
  RunEnd end = endOf([&] { file_.readPathSet(here); });
  EXPECT_EQ(end.code, ErrorCode::fileNotFound);
  EXPECT_EQ(end.location.segment, fileId("config_file_test.cc"));
  EXPECT_EQ(end.location.offset, here.line);

  // One record instead of seven: the open succeeds and the failure comes out of readValues, a
  // different way to failRun than the missing file above.
  fake_.files["rgarch.cfg"] = "\"1\"\r\n";
  EXPECT_EQ(endOf([&] { file_.readPathSet(here); }).location.offset, here.line);
  file_.openForWriting();
  fake_.failWrite = FileError::diskFull;
  EXPECT_EQ(endOf([&] { file_.rewrite(kPaths, here); }).location.offset, here.line);
  // The failed rewrite released the file. Without a new open, appendValue would be refused for
  // that reason and would not get as far as the failing write.
  file_.openForWriting();
  EXPECT_EQ(endOf([&] { file_.appendValue("x", here); }).location.offset, here.line);
}

TEST_F(ConfigFileFailing, AppendingToAFileNotOpenForWritingFails) {
  EXPECT_EQ(endOf([&] { file_.appendValue("x"); }).code, ErrorCode::pathFileAccessError);
  // The refusal comes before the file system is asked for anything, so no file has been created.
  EXPECT_TRUE(fake_.files.empty());
}

}  // namespace
}  // namespace archset
