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
#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

namespace fs = std::filesystem;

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
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string readFile(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedTempDir dir_;
  OpenFiles openFiles_;
  ConfigFile file_{openFiles_};
};

TEST_F(ConfigFileOnDisk, StoresEachValueBetweenQuotesWithCrLf) {
  file_.openForWriting();
  file_.appendValue("C:\\RG");
  file_.appendValue("");
  file_.close();
  EXPECT_EQ(readFile("rgarch.cfg"), std::string("\x22\x43\x3A\x5C\x52\x47\x22\x0D\x0A"
                                                "\x22\x22\x0D\x0A"));

  PathSet awkward{" lead", "trail ", "a,b", "\ttab", "\r\n", "", std::string(255, '\xFF')};
  file_.rewrite(awkward);
  file_.close();
  std::size_t valueBytes = 0;
  for (int slot = 1; slot <= PathSet::slotCount; ++slot)
    valueBytes += awkward.slot(slot).size();
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(awkward));
  EXPECT_EQ(fs::file_size("rgarch.cfg"), 28 + valueBytes);
  EXPECT_EQ(file_.readPathSet(), awkward);
}

TEST_F(ConfigFileOnDisk, OpeningForWritingEmptiesTheFileAndEachRecordIsStoredAtOnce) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  file_.openForWriting();
  EXPECT_EQ(readFile("rgarch.cfg"), "");
  EXPECT_TRUE(file_.isOpen());
  EXPECT_FALSE(openFiles_.empty());
  file_.appendValue("X");
  EXPECT_EQ(readFile("rgarch.cfg"), "\"X\"\r\n");  // not held back in a buffer
  openFiles_.closeAll();                           // the end of the run
  EXPECT_FALSE(file_.isOpen());
  EXPECT_TRUE(openFiles_.empty());
  file_.close();  // not open: nothing happens
  EXPECT_EQ(readFile("rgarch.cfg"), "\"X\"\r\n");
}

TEST_F(ConfigFileOnDisk, RewriteLeavesExactlyTheGivenValuesAndStaysOpen) {
  file_.rewrite(kPaths);
  PathSet changed = kPaths;
  changed.mainDir = "D";
  file_.rewrite(changed);
  EXPECT_TRUE(file_.isOpen());
  EXPECT_FALSE(openFiles_.empty());
  openFiles_.closeAll();
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(changed));
  EXPECT_EQ(entries(), std::vector<std::string>{"rgarch.cfg"});
}

TEST_F(ConfigFileOnDisk, RewriteThenReadGivesBackAnyStorableValues) {
  std::mt19937 random(7001);
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int round = 0; round < 300; ++round) {
    PathSet paths;
    for (int slot = 1; slot <= PathSet::slotCount; ++slot) {
      for (int n = length(random); n > 0; --n) {
        int b = byte(random);
        if (b != 0x22 && b != 0x1A) paths.slot(slot).push_back(static_cast<char>(b));
      }
    }
    file_.rewrite(paths);
    file_.close();
    ASSERT_EQ(file_.readPathSet(), paths) << "round " << round;
    ASSERT_TRUE(openFiles_.empty());
  }
}

TEST_F(ConfigFileOnDisk, ReadsByTheReaderRulesAndClosesAfterTheSeventhValue) {
  writeFile("rgarch.cfg",
            "  C:\\RG  \r\nC:\\RG\\DATA,C:\\RG\\MISC\r\"C:\\RG\\MENUS\"\r\n"
            "C:\\RG\\PROTOCOL\r\nC:\\RG\\MSGS\r\nA\x1A garbage");
  EXPECT_EQ(file_.readPathSet(), kPaths);
  EXPECT_FALSE(file_.isOpen());
  EXPECT_TRUE(openFiles_.empty());
}

TEST_F(ConfigFileOnDisk, AFailedReadChangesNothingOnTheDisk) {
  const std::string sixRecords = recordsOf(kPaths).substr(0, recordsOf(kPaths).size() - 5);
  writeFile("rgarch.cfg", sixRecords);
  auto before = fs::last_write_time("rgarch.cfg");
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::inputPastEndOfFile);
  EXPECT_FALSE(file_.isOpen());
  EXPECT_TRUE(openFiles_.empty());
  EXPECT_EQ(readFile("rgarch.cfg"), sixRecords);
  EXPECT_EQ(fs::last_write_time("rgarch.cfg"), before);

  writeFile("rgarch.cfg", "");
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::inputPastEndOfFile);
  EXPECT_EQ(fs::file_size("rgarch.cfg"), 0u);
}

TEST_F(ConfigFileOnDisk, AMissingFileIsNotFoundAndNotCreated) {
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::fileNotFound);
  EXPECT_TRUE(entries().empty());
  EXPECT_TRUE(openFiles_.empty());
}

TEST_F(ConfigFileOnDisk, ADirectoryInThePlaceOfTheFileIsAnAccessError) {
  fs::create_directory("rgarch.cfg");
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::pathFileAccessError);
  EXPECT_EQ(endCodeOf([&] { file_.openForWriting(); }), ErrorCode::pathFileAccessError);
  EXPECT_TRUE(openFiles_.empty());
  EXPECT_TRUE(fs::is_directory("rgarch.cfg"));
}

// Anything but a regular file fails at once, as a file that cannot be opened
// for that use; nothing is read from it or written to it.
TEST_F(ConfigFileOnDisk, OnlyARegularFileIsOpened) {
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
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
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
    EXPECT_EQ(endCodeOf([&] { file_.openForWriting(); }), c.writing) << c.name;
    EXPECT_TRUE(openFiles_.empty()) << c.name;
    fs::remove("rgarch.cfg");
  }
  // A FIFO with a reader waiting on it is refused for writing all the same.
  ASSERT_EQ(::mkfifo("rgarch.cfg", 0666), 0);
  int reader = ::open("rgarch.cfg", O_RDONLY | O_NONBLOCK);
  EXPECT_EQ(endCodeOf([&] { file_.openForWriting(); }), ErrorCode::pathFileAccessError);
  ::close(reader);
}

TEST_F(ConfigFileOnDisk, AValueLongerThanTheLongestTextIsIllegal) {
  writeFile("rgarch.cfg", recordsOf(kPaths) + configRecord(std::string(kMaxTextLength, 'x')));
  EXPECT_EQ(file_.readPathSet(), kPaths);
  writeFile("rgarch.cfg", configRecord(std::string(kMaxTextLength + 1, 'x')) + recordsOf(kPaths));
  EXPECT_EQ(endCodeOf([&] { file_.readPathSet(); }), ErrorCode::illegalFunctionCall);
  EXPECT_FALSE(file_.isOpen());
  EXPECT_TRUE(openFiles_.empty());
}

TEST_F(ConfigFileOnDisk, ACurrentDirectoryThatIsGoneIsPathNotFoundForWriting) {
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(dir_.path() / "gone");
  ErrorCode writing = endCodeOf([&] { file_.openForWriting(); });
  ErrorCode reading = endCodeOf([&] { file_.readPathSet(); });
  fs::current_path(dir_.path());
  EXPECT_EQ(writing, ErrorCode::pathNotFound);
  EXPECT_EQ(reading, ErrorCode::fileNotFound);
}

TEST_F(ConfigFileOnDisk, TheNameInCapitalsIsTheSameFile) {
  writeFile("RGARCH.CFG", recordsOf(kPaths));
  EXPECT_EQ(file_.readPathSet(), kPaths);

  PathSet changed = kPaths;
  changed.targetDrive = "B";
  file_.rewrite(changed);
  file_.close();
  EXPECT_EQ(entries(), std::vector<std::string>{"RGARCH.CFG"});  // rewritten, not doubled
  EXPECT_EQ(readFile("RGARCH.CFG"), recordsOf(changed));

  // The exact name wins over a variant.
  writeFile("rgarch.cfg", recordsOf(kPaths));
  EXPECT_EQ(file_.readPathSet(), kPaths);
  file_.rewrite(PathSet{});
  file_.close();
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(PathSet{}));
  EXPECT_EQ(readFile("RGARCH.CFG"), recordsOf(changed));
}

TEST_F(ConfigFileOnDisk, AFileLockedByAnotherProcessIsPermissionDenied) {
  file_.openForWriting();
  file_.appendValue("held");
  std::string child = runInChild([] {
    OpenFiles openFiles;
    ConfigFile other(openFiles);
    return codeText([&] { other.readPathSet(); }) + " " +
           codeText([&] { other.openForWriting(); }) + " " + (openFiles.empty() ? "empty" : "open");
  });
  EXPECT_EQ(child, codeText(ErrorCode::permissionDenied) + " " +
                       codeText(ErrorCode::permissionDenied) + " empty");
  // The refused writer did not empty the file first.
  EXPECT_EQ(readFile("rgarch.cfg"), "\"held\"\r\n");
  file_.close();

  std::string afterClose = runInChild([] {
    OpenFiles openFiles;
    ConfigFile other(openFiles);
    return codeText([&] { other.openForWriting(); });
  });
  EXPECT_EQ(afterClose, codeText(ErrorCode::none));
}

TEST_F(ConfigFileOnDisk, AFileWithoutWritePermissionIsAnAccessError) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  fs::permissions("rgarch.cfg",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  std::string child = runInChild([] {
    if (isRoot() && !becomeNobody()) return std::string("could not leave root");
    OpenFiles openFiles;
    ConfigFile file(openFiles);
    std::string read = file.readPathSet() == kPaths ? "read" : "misread";
    return read + " " + codeText([&] { file.openForWriting(); }) + " " +
           codeText([&] { file.rewrite(kPaths); });
  });
  EXPECT_EQ(child, "read " + codeText(ErrorCode::pathFileAccessError) + " " +
                       codeText(ErrorCode::pathFileAccessError));
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(kPaths));
}

TEST_F(ConfigFileOnDisk, AFullDiskKeepsWhatItTookAndClosesTheFileFirst) {
  std::string child = runInChild([] {
    if (!limitFileSize(20)) return std::string("no limit");
    OpenFiles openFiles;
    ConfigFile file(openFiles);
    std::string code = codeText([&] { file.rewrite(kPaths); });
    return code + (file.isOpen() || !openFiles.empty() ? " still open" : " closed");
  });
  EXPECT_EQ(child, codeText(ErrorCode::diskFull) + " closed");
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(kPaths).substr(0, 20));
}

TEST_F(ConfigFileOnDisk, NoFreeDescriptorIsTooManyFiles) {
  writeFile("rgarch.cfg", recordsOf(kPaths));
  std::string child = runInChild([] {
    if (!allowNoMoreFiles()) return std::string("no limit");
    OpenFiles openFiles;
    ConfigFile file(openFiles);
    return codeText([&] { file.openForWriting(); }) + " " + codeText([&] { file.readPathSet(); });
  });
  EXPECT_EQ(child, codeText(ErrorCode::tooManyFiles) + " " + codeText(ErrorCode::tooManyFiles));
  EXPECT_EQ(readFile("rgarch.cfg"), recordsOf(kPaths));
}

// ---------------------------------------------------------------------------
// Through a file system that fails where a test tells it to.

class FakeFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  // The error each step fails with; none: it succeeds.
  FileError failOpen = FileError::none;
  FileError failRead = FileError::none;
  FileError failWrite = FileError::none;
  std::size_t writeTakes = 0;  // bytes a failing write still stores
  FileError failSync = FileError::none;
  FileError failClose = FileError::none;
  int openFiles = 0;

  class FakeFile final : public File {
   public:
    FakeFile(FakeFileSystem& owner, std::string& content, bool writing)
        : owner_(owner), content_(content), writing_(writing) {
      ++owner_.openFiles;
    }
    ~FakeFile() override { release(); }
    FileRead read(char* buffer, std::size_t size) override {
      if (owner_.failRead != FileError::none) return {0, {owner_.failRead, FileStep::reading}};
      std::size_t n = std::min(size, content_.size() - position_);
      content_.copy(buffer, n, position_);
      position_ += n;
      return {n, {}};
    }
    FileWrite write(std::string_view bytes) override {
      if (owner_.failWrite != FileError::none) {
        std::string_view taken = bytes.substr(0, owner_.writeTakes);
        content_ += taken;
        return {taken.size(), {owner_.failWrite, FileStep::writing}};
      }
      content_ += bytes;
      return {bytes.size(), {}};
    }
    FileStatus sync() override { return {owner_.failSync, FileStep::writing}; }
    FileStatus close() override {
      release();
      return {owner_.failClose, writing_ ? FileStep::writing : FileStep::reading};
    }

   private:
    void release() {
      if (open_) --owner_.openFiles;
      open_ = false;
    }
    FakeFileSystem& owner_;
    std::string& content_;
    bool writing_;
    std::size_t position_ = 0;
    bool open_ = true;
  };

  FileOpen open(std::string_view name, FileOpenMode mode) override {
    const FileStep step =
        mode == FileOpenMode::read ? FileStep::openForReading : FileStep::openForWriting;
    if (failOpen != FileError::none) return {nullptr, {failOpen, step}};
    auto it = files.find(std::string(name));
    if (it == files.end()) {
      if (mode != FileOpenMode::writeOrCreate) {
        return {nullptr, {FileError::notFound, step}};
      }
      it = files.emplace(std::string(name), "").first;
    }
    if (mode != FileOpenMode::read) it->second.clear();
    return {std::make_unique<FakeFile>(*this, it->second, mode != FileOpenMode::read), {}};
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
    EXPECT_EQ(fake_.openFiles, 0);
    return end;
  }

  FakeFileSystem fake_;
  OpenFiles openFiles_;
  ConfigFile file_{openFiles_, fake_};
};

TEST_F(ConfigFileFailing, EveryStepReportsItsFailureAfterReleasingTheFile) {
  struct Step {
    const char* name;
    FileError FakeFileSystem::*failure;
    std::function<void(ConfigFile&)> call;
  } steps[] = {
      {"open to write", &FakeFileSystem::failOpen, [](ConfigFile& f) { f.openForWriting(); }},
      {"open to read", &FakeFileSystem::failOpen, [](ConfigFile& f) { f.readPathSet(); }},
      {"read", &FakeFileSystem::failRead, [](ConfigFile& f) { f.readPathSet(); }},
      {"write", &FakeFileSystem::failWrite, [](ConfigFile& f) { f.rewrite(kPaths); }},
      {"sync at close", &FakeFileSystem::failSync,
       [](ConfigFile& f) {
         f.rewrite(kPaths);
         f.close();
       }},
      {"close", &FakeFileSystem::failClose,
       [](ConfigFile& f) {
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
    for (auto [failure, code] : failures) {
      fake_ = FakeFileSystem{};
      fake_.files["rgarch.cfg"] = recordsOf(kPaths);
      fake_.*step.failure = failure;
      EXPECT_EQ(endOf([&] { step.call(file_); }).code, code) << step.name;
    }
  }
}

TEST_F(ConfigFileFailing, AFailureOfTheCloseAtTheEndOfTheRunIsReportedOnce) {
  file_.rewrite(kPaths);
  fake_.failSync = FileError::diskFull;
  EXPECT_EQ(endOf([&] { openFiles_.closeAll(); }).code, ErrorCode::diskFull);
  openFiles_.closeAll();  // the repeated end sequence finds nothing left to close
  EXPECT_EQ(fake_.files["rgarch.cfg"], recordsOf(kPaths));
}

TEST_F(ConfigFileFailing, AFailedWriteKeepsWhatTheDiskTook) {
  file_.openForWriting();
  file_.appendValue("C:\\RG");
  fake_.failWrite = FileError::diskFull;
  fake_.writeTakes = 3;
  EXPECT_EQ(endOf([&] { file_.appendValue("C:\\RG\\DATA"); }).code, ErrorCode::diskFull);
  EXPECT_EQ(fake_.files["rgarch.cfg"], "\"C:\\RG\"\r\n\"C:");
}

TEST_F(ConfigFileFailing, TheReportNamesTheCallersPlace) {
  CallSite here{};
  RunEnd end = endOf([&] { file_.readPathSet(here); });
  EXPECT_EQ(end.code, ErrorCode::fileNotFound);
  EXPECT_EQ(end.location.segment, fileId("config_file_test.cc"));
  EXPECT_EQ(end.location.offset, here.line);

  fake_.files["rgarch.cfg"] = "\"1\"\r\n";
  EXPECT_EQ(endOf([&] { file_.readPathSet(here); }).location.offset, here.line);
  file_.openForWriting();
  fake_.failWrite = FileError::diskFull;
  EXPECT_EQ(endOf([&] { file_.rewrite(kPaths, here); }).location.offset, here.line);
}

TEST_F(ConfigFileFailing, AppendingToAFileNotOpenForWritingFails) {
  EXPECT_EQ(endOf([&] { file_.appendValue("x"); }).code, ErrorCode::pathFileAccessError);
  EXPECT_TRUE(fake_.files.empty());
}

}  // namespace
}  // namespace archset
