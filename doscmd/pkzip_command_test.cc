/*
 * Runs PKZIP command lines on a fake host and checks what the user is told, the exit status, what
 * zip and unzip are given and which files are left. The fixture's onRun callback plays both
 * programs: at zip's run it writes a short text as the archive, and the run's end comes from
 * zipEnd_ or checkEnd_. A test sets those and host_.spawn.output as it needs before host_.run. As
 * the text holds the list zip was given, a new archive can be told from an old one.
 */
#include "doscmd/pkzip_command.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <tuple>

#include <gtest/gtest.h>

#include "doscmd/fake_host.h"

namespace doscmd {
namespace {

using Args = std::vector<std::string>;

// What the fixture's folder holds that no archive takes: told first.
constexpr std::string_view kLeftOut =
    "  Not saved: LINK (a link)\r\n  Not saved: PIPE (not a file)\r\n"
    "  Not saved: SUB (a folder)\r\n";

// The message folder holds four regular files beside a folder, a link and a pipe, so *.* must hand
// zip exactly four names. Some names look like an option or hold shell characters, to show that
// names are passed on untouched.
class PkzipTest : public ::testing::Test {
 protected:
  PkzipTest() {
    host_.fs.addFile("/c/RG/MSGS/GENERAL.MSG", "msg");
    host_.fs.addFile("/c/RG/MSGS/empty");
    host_.fs.addFile("/c/RG/MSGS/-rf");
    host_.fs.addFile("/c/RG/MSGS/a;b & $(id) `x` %PATH%.txt");
    host_.fs.addFolder("/c/RG/MSGS/SUB");
    host_.fs.addFile("/c/RG/MSGS/SUB/DEEP.MSG");
    host_.fs.addLink("/c/RG/MSGS/LINK");
    host_.fs.addOther("/c/RG/MSGS/PIPE");
    host_.fs.cwd = "/c/RG";
    // zip writes the archive it is given, in the work folder; unzip reads
    // it back.
    host_.spawn.onRun = [this](const archset::HostRun& run) {
      // The check of the new archive ends as checkEnd_ says and writes nothing, so a test can let
      // zip do well and the check fail.
      if (run.program == "/usr/bin/unzip") {
        host_.spawn.end = checkEnd_;
        return;
      }
      host_.spawn.end = zipEnd_;
      // Argument 5 is WORK/ARCHIVE, after -9 -j -nw -b WORK. The file is written even when zipEnd_
      // is a failure, so the work folder then holds an archive that must not reach its final name.
      host_.fs.addFile(run.args.at(5), "archive of\n" + run.input.value_or("<none>"));
    };
  }

  // zip's runs, without the runs of unzip that test what zip made.
  std::vector<archset::HostRun> zipRuns() const {
    std::vector<archset::HostRun> runs;
    for (const archset::HostRun& run : host_.spawn.runs) {
      if (run.program != "/usr/bin/unzip") runs.push_back(run);
    }
    return runs;
  }

  // zip's arguments for the archive, with its work folder in the
  // archive's folder.
  static Args zipArgs(const std::string& folder, const std::string& name) {
    // The fake host numbers work folders in the order they are made, so this fits only the first
    // one of a test.
    std::string work = folder + "/.doscmd-000001";
    return {"-9", "-j", "-nw", "-b", work, work + "/" + name, "-@"};
  }

  testing::FakeHost host_;
  archset::HostRunEnd zipEnd_{archset::HostRunEnd::How::ended, 0};
  archset::HostRunEnd checkEnd_{archset::HostRunEnd::How::ended, 0};
};

TEST_F(PkzipTest, AddsTheMatchingFilesLiterallyWithoutPathsOrRecursion) {
  // Zip reports two files here although it is given four, and two Adding lines are expected: they
  // follow zip's output, not the list, with "(stored 0%)" cut off.
  host_.spawn.output = "  adding: -rf (stored 0%)\n  adding: GENERAL.MSG (deflated 5%)\n";
  EXPECT_EQ(host_.run("PKZIP.EXE -EX \"A\":\\BBSMSG.ZIP \"C:\\RG\\MSGS\"\\*.*"),
            std::string(kLeftOut) + "  Adding: -rf\r\n  Adding: GENERAL.MSG\r\n");
  ASSERT_EQ(zipRuns().size(), 1u);
  const auto run = zipRuns()[0];
  EXPECT_EQ(run.program, "/usr/bin/zip");
  EXPECT_EQ(run.args, zipArgs("/a", "BBSMSG.ZIP"));
  // The names are in byte order: '-' (0x2d), 'G' (0x47), 'a' (0x61), 'e' (0x65). DEEP.MSG is
  // absent because subfolders are not entered.
  const std::string list =
      "/c/RG/MSGS/-rf\n/c/RG/MSGS/GENERAL.MSG\n/c/RG/MSGS/a;b & $(id) `x` %PATH%.txt\n"
      "/c/RG/MSGS/empty\n";
  EXPECT_EQ(run.input, list);
  // Zip takes default options from these variables, which could change what the fixed arguments
  // do.
  EXPECT_EQ(run.unset, (Args{"ZIP", "ZIPOPT"}));
  // The complete archive is given its name; the work folder is gone.
  EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/BBSMSG.ZIP"}));
  EXPECT_EQ(host_.fs.content("/a/BBSMSG.ZIP"), "archive of\n" + list);
  EXPECT_EQ(host_.status, kDone);
}

TEST_F(PkzipTest, ANameWithALineBreakGoesOnTheCommandLine) {
  host_.fs.addFile("/c/RG/MSGS/two\nlines");
  host_.fs.addFile("/c/RG/MSGS/cr\r");
  host_.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*");
  ASSERT_EQ(zipRuns().size(), 1u);
  Args args = zipArgs("/a", "X.ZIP");
  // The "--" ends the options, so what follows is taken as names. They too come in byte order,
  // "cr" before "two".
  args.insert(args.end(), {"--", "/c/RG/MSGS/cr\r", "/c/RG/MSGS/two\nlines"});
  EXPECT_EQ(zipRuns()[0].args, args);
  // The other files still go through the list. This name must not be there as well, where its two
  // halves would be read as two files.
  EXPECT_EQ(zipRuns()[0].input->find("lines"), std::string::npos);
}

// One run for each way of naming the archive, each with its own work folder, hence the numbers 1
// to 3.
TEST_F(PkzipTest, TheArchiveName) {
  host_.fs.addFile("/a/bbsmain.zip", "old archive");
  host_.run("pkzip -ex A:\\BBSMAIN.ZIP C:\\RG\\MSGS\\GENERAL.MSG");  // the existing one, any case
  host_.run("PKZIP A:\\BACKUP C:\\RG\\MSGS\\GENERAL.MSG");           // no dot: .ZIP added
  host_.run("PKZIP \"-EX\" C:\\RG\\MSGS\\GENERAL.MSG");  // quoted: an archive, not an option
  ASSERT_EQ(zipRuns().size(), 3u);
  // BBSMAIN.ZIP was typed, but the existing file's spelling is kept, so that file is replaced and
  // no second one appears beside it.
  EXPECT_EQ(zipRuns()[0].args[5], "/a/.doscmd-000001/bbsmain.zip");
  EXPECT_EQ(zipRuns()[1].args[5], "/a/.doscmd-000002/BACKUP.ZIP");
  EXPECT_EQ(zipRuns()[2].args[5], "/c/RG/.doscmd-000003/-EX.ZIP");
  // The existing archive was updated from a copy in the work folder.
  EXPECT_EQ(host_.fs.copies, (Args{"/a/.doscmd-000001/bbsmain.zip"}));
  EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/BACKUP.ZIP", "/a/bbsmain.zip"}));
}

// Both patterns match a GENERAL.MSG, and the one from the first pattern stays. OLD.ZIP matches too
// but is the archive, so the list is the same as without the two added files.
TEST_F(PkzipTest, TheArchiveIsNotAddedToItselfNorTwoFilesOfOneName) {
  host_.fs.addFile("/c/RG/MSGS/OLD.ZIP");
  host_.fs.addFile("/c/RG/GENERAL.MSG");
  host_.run("PKZIP -EX C:\\RG\\MSGS\\OLD.ZIP C:\\RG\\MSGS\\*.* C:\\RG\\*.*");
  ASSERT_EQ(zipRuns().size(), 1u);
  EXPECT_EQ(zipRuns()[0].input,
            "/c/RG/MSGS/-rf\n/c/RG/MSGS/GENERAL.MSG\n/c/RG/MSGS/a;b & $(id) `x` %PATH%.txt\n"
            "/c/RG/MSGS/empty\n");
}

TEST_F(PkzipTest, WithoutAPatternEveryFileOfTheCurrentFolder) {
  host_.fs.cwd = "/c/RG/MSGS";
  host_.run("PKZIP A:\\ALL.ZIP");
  const std::vector<archset::HostRun> runs = zipRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(std::count(runs[0].input->begin(), runs[0].input->end(), '\n'), 4);
}

struct ZipCase {
  archset::HostRunEnd end;
  const char* output;  // what zip wrote
  const char* message;
  ExitStatus status;
};

// Whatever ends zip badly, the archive that was there stays as it was and
// the work folder is gone.
TEST_F(PkzipTest, AnArchiveIsReplacedOnlyByACompleteOne) {
  using How = archset::HostRunEnd::How;
  // A full disk shows as code 14 with zip's text about it, or as the signal SIGXFSZ, which the
  // system sends when a file outgrows its size limit. Signal 9 is told as an interruption, and
  // code 16 gets the general "Archiver failed". In the third row the error follows "-rf" without a
  // line break, so the name has to be cut before "zip I/O error".
  const ZipCase cases[] = {
      {{How::bySignal, 9},
       "  adding: -rf",
       "  Adding: -rf\r\nInterrupted - X.ZIP not made\r\n",
       kArchiverFailed},
      {{How::ended, 14},
       "zip I/O error: No space left on device\n",
       "Insufficient disk space - X.ZIP not made\r\n",
       kDiskFull},
      {{How::ended, 14},
       "  adding: -rfzip I/O error: No space left on device\n"
       "zip error: Output file write failure (write error on zip file)\n",
       "  Adding: -rf\r\nInsufficient disk space - X.ZIP not made\r\n",
       kDiskFull},
      {{How::bySignal, SIGXFSZ},
       "  adding: -rf",
       "  Adding: -rf\r\nInsufficient disk space - X.ZIP not made\r\n",
       kDiskFull},
      {{How::ended, 4}, "", "Insufficient memory - X.ZIP not made\r\n", kArchiverFailed},
      {{How::ended, 16}, "", "Archiver failed - X.ZIP not made\r\n", kArchiverFailed},
  };
  host_.fs.addFile("/a/X.ZIP", "old archive");
  for (const ZipCase& c : cases) {
    zipEnd_ = c.end;
    host_.spawn.output = c.output;
    EXPECT_EQ(host_.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"), std::string(kLeftOut) + c.message)
        << c.end.code;
    EXPECT_EQ(host_.status, c.status) << c.end.code;
    EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/X.ZIP"})) << c.end.code;
    EXPECT_EQ(host_.fs.content("/a/X.ZIP"), "old archive");
  }
  // A complete new archive whose bytes the disk did not take.
  zipEnd_ = {How::ended, 0};
  host_.spawn.output = "";
  host_.fs.flushFails = true;
  EXPECT_EQ(host_.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"),
            std::string(kLeftOut) + "File creation error - X.ZIP not made\r\n");
  EXPECT_EQ(host_.fs.content("/a/X.ZIP"), "old archive");
  EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/X.ZIP"}));
  host_.fs.flushFails = false;
  EXPECT_EQ(host_.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"), kLeftOut);
  EXPECT_NE(host_.fs.content("/a/X.ZIP"), "old archive");
  // Eight runs so far and one entry: the seven that failed left nothing in this list, the last one
  // flushed its archive.
  ASSERT_EQ(host_.fs.flushed.size(), 1u);
  EXPECT_TRUE(host_.fs.flushed[0].ends_with("/X.ZIP")) << host_.fs.flushed[0];
  // A name that reads like zip's message is no full disk when zip ended
  // well.
  host_.spawn.output = "  adding: zip I/O error: No space left on device (stored 0%)\n";
  EXPECT_EQ(host_.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"),
            std::string(kLeftOut) + "  Adding: zip I/O error: No space left on device\r\n");
  EXPECT_EQ(host_.status, kDone);
  // No room for the work folder itself: the disk is full too.
  host_.fs.full = {"/a"};
  // Without a work folder zip is not started, so no Adding line comes although host_.spawn.output
  // still holds one.
  EXPECT_EQ(host_.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"),
            std::string(kLeftOut) + "Insufficient disk space - X.ZIP not made\r\n");
  EXPECT_EQ(host_.status, kDiskFull);
}

// One file that cannot be read costs only itself: the archive of the
// others is made. One that has gone meanwhile is no failure.
TEST_F(PkzipTest, AFileThatCannotBeReadIsLeftOut) {
  using How = archset::HostRunEnd::How;
  struct Row {
    const char* what;
    archset::HostRunEnd end;
    std::string output;
    bool gone;  // -rf is removed while zip runs
    bool archiveBefore;
    std::string message;
    int status;
    bool made;
  };
  // Zip names the file as taken before it fails to open it, so the user sees Adding and later Not
  // saved for the same file.
  const std::string opened = "  adding: -rf\n\tzip warning: could not open for reading: -rf\n";
  const std::string matched = "\tzip warning: name not matched: /c/RG/MSGS/-rf\n";
  const std::string others = "  adding: GENERAL.MSG (stored 0%)\n";
  const std::string added = "  Adding: GENERAL.MSG\r\n";
  // The first two rows have the same zip output; what decides the message is whether -rf is still
  // there afterwards. If it is, "cannot be read" with kCannotDo; if not, "no longer there" with
  // kDone. When the only file is lost, an archive from before stays.
  const Row rows[] = {
      {"unreadable",
       {How::ended, 18},
       opened + others,
       false,
       true,
       "  Adding: -rf\r\n" + added + "  Not saved: -rf (cannot be read)\r\n",
       kCannotDo,
       true},
      {"gone while zip read",
       {How::ended, 18},
       opened + others,
       true,
       false,
       "  Adding: -rf\r\n" + added + "  Not saved: -rf (no longer there)\r\n",
       kDone,
       true},
      {"gone before zip looked",
       {How::ended, 0},
       matched + others,
       true,
       false,
       added + "  Not saved: -rf (no longer there)\r\n",
       kDone,
       true},
      {"the only file, unreadable",
       {How::ended, 18},
       opened,
       false,
       false,
       "  Adding: -rf\r\n  Not saved: -rf (cannot be read)\r\nNo files to add - X.ZIP not made\r\n",
       kCannotDo,
       false},
      {"the only file, gone",
       {How::ended, 12},
       matched,
       true,
       true,
       "  Not saved: -rf (no longer there)\r\nNo files to add - X.ZIP not made\r\n",
       kDone,
       false},
  };
  const auto make = host_.spawn.onRun;
  for (const Row& row : rows) {
    host_.fs.addFile("/c/RG/MSGS/-rf");
    if (row.archiveBefore) {
      host_.fs.addFile("/a/X.ZIP", "old archive");
    } else {
      host_.fs.removeFile("/a/X.ZIP");
    }
    host_.spawn.onRun = [&](const archset::HostRun& run) {
      // In the row with code 12 zip writes no archive at all; in the others one lies in the work
      // folder.
      if (row.end.code != 12) make(run);
      if (row.gone) host_.fs.removeFile("/c/RG/MSGS/-rf");
    };
    host_.spawn.end = row.end;
    host_.spawn.output = row.output;
    // The label steers the test: a row with "only" in it names -rf itself, so the folder, link and
    // pipe are not matched and kLeftOut is not expected.
    const bool many = std::string_view(row.what).find("only") == std::string_view::npos;
    EXPECT_EQ(host_.run(many ? "PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"
                             : "PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\-rf"),
              (many ? std::string(kLeftOut) : "") + row.message)
        << row.what;
    EXPECT_EQ(host_.status, row.status) << row.what;
    EXPECT_EQ(host_.fs.content("/a/X.ZIP").starts_with("archive of\n"), row.made) << row.what;
    // One path if an archive was made or kept, else none, as in the fourth row. A work folder left
    // behind would add to the count.
    EXPECT_EQ(host_.fs.pathsBelow("/a").size(), row.made || row.archiveBefore ? 1u : 0u)
        << row.what;
  }
}

// zip's new archive is read back whole before it replaces the old one or
// takes its name; one that does not read back is not made.
TEST_F(PkzipTest, ANewArchiveIsReadBackBeforeItReplacesOrNamesOne) {
  using How = archset::HostRunEnd::How;
  struct CheckCase {
    archset::HostRunEnd end;  // how unzip's test ended
    const char* message;
    ExitStatus status;
  };
  // An end with code 1 counts as damage just as code 2 does; a signal is told as an interruption.
  const CheckCase cases[] = {
      {{How::ended, 2}, "Archive damaged - [1].ZIP not made\r\n", kArchiverFailed},
      {{How::ended, 1}, "Archive damaged - [1].ZIP not made\r\n", kArchiverFailed},
      {{How::bySignal, 15}, "Interrupted - [1].ZIP not made\r\n", kArchiverFailed},
  };
  host_.fs.addFile("/a/[1].ZIP", "old archive");
  for (const CheckCase& c : cases) {
    checkEnd_ = c.end;
    EXPECT_EQ(host_.run("PKZIP -EX A:\\[1].ZIP C:\\RG\\MSGS\\*.*"),
              std::string(kLeftOut) + c.message)
        << c.end.code;
    EXPECT_EQ(host_.status, c.status);
    EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/[1].ZIP"}));
    EXPECT_EQ(host_.fs.content("/a/[1].ZIP"), "old archive");
  }
  // Three rows of one zip and one unzip run each; entry 1 is the check of the first row's archive.
  ASSERT_EQ(host_.spawn.runs.size(), 6u);
  const archset::HostRun& check = host_.spawn.runs[1];
  EXPECT_EQ(check.program, "/usr/bin/unzip");
  // Unzip reads its archive argument as a pattern, in which [1] matches the single character 1.
  // The class [[] matches a literal bracket, so [[]1].ZIP finds the file [1].ZIP and not 1.ZIP.
  EXPECT_EQ(check.args, (Args{"-t", "-qq", "--", "/a/.doscmd-000001/[[]1].ZIP"}));
  EXPECT_EQ(check.unset, (Args{"UNZIP", "UNZIPOPT"}));
  EXPECT_EQ(check.input, std::nullopt);

  // A first archive that does not read back gets no name; without unzip
  // to read it, none is made either.
  EXPECT_EQ(host_.run("PKZIP -EX A:\\NEW.ZIP C:\\RG\\MSGS\\*.*"),
            std::string(kLeftOut) + "Interrupted - NEW.ZIP not made\r\n");
  checkEnd_ = {How::ended, 0};
  host_.spawn.programs.erase("unzip");
  EXPECT_EQ(host_.run("PKZIP -EX A:\\NEW.ZIP C:\\RG\\MSGS\\*.*"),
            std::string(kLeftOut) + "Bad command or file name - NEW.ZIP not made\r\n");
  EXPECT_EQ(host_.status, kNotFound);
  EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/[1].ZIP"}));
}

TEST_F(PkzipTest, AbandonedWorkBesideTheArchiveIsRemoved) {
  host_.fs.addFolder("/a/.doscmd-AAAAAA");
  host_.fs.addFile("/a/.doscmd-AAAAAA/ziXXXXXX", "a partial archive");
  // Marks the folder as one whose run is gone; its name, the prefix and six more characters, only
  // says that it is a work folder.
  host_.fs.abandoned = {"/a/.doscmd-AAAAAA"};
  host_.run("PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*");
  EXPECT_EQ(host_.fs.pathsBelow("/a"), (Args{"/a/X.ZIP"}));
}

TEST_F(PkzipTest, Messages) {
  host_.fs.addFolder("/a/DIR.ZIP");
  // In the row with two patterns no Not saved lines are expected although the first one matches
  // LINK, PIPE and SUB: all patterns must be resolved before anything is told.
  const std::pair<const char*, const char*> cases[] = {
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.ARC", "No files to add - X.ZIP not made\r\n"},
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\LINK", "No files to add - X.ZIP not made\r\n"},
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\NOWHERE\\*.*", "Path not found\r\n"},
      // One pattern of two that names no folder: nothing is archived.
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\MSGS\\*.* C:\\RG\\NOWHERE\\*.*", "Path not found\r\n"},
      {"PKZIP -EX A:\\X.ZIP B:\\*.*", "Invalid drive specification\r\n"},
      {"PKZIP -EX B:\\X.ZIP C:\\RG\\MSGS\\*.*", "Invalid drive specification\r\n"},
      {"PKZIP -EX A:\\NOWHERE\\X.ZIP C:\\RG\\MSGS\\*.*", "Path not found\r\n"},
      {"PKZIP -EX A:\\DIR.ZIP C:\\RG\\MSGS\\*.*", "File creation error\r\n"},
      {"PKZIP -EX A:\\*.ZIP C:\\RG\\MSGS\\*.*", "File creation error\r\n"},
      {"PKZIP -EX A: C:\\RG\\MSGS\\*.*", "File creation error\r\n"},
      {"PKZIP -EX", "Required parameter missing\r\n"},
      {"PKZIP -EX -D A:\\X.ZIP C:\\RG\\MSGS\\*.*", "Invalid switch - -D\r\n"},
      // A folder that cannot be read is no folder without files.
      {"PKZIP -EX A:\\X.ZIP C:\\RG\\SEALED\\*.*", "Access denied\r\n"},
  };
  host_.fs.addFile("/c/RG/SEALED/MAIL.MSG");
  host_.fs.unreadable = {"/c/RG/SEALED"};
  for (const auto& [line, message] : cases)
    EXPECT_EQ(host_.run(line), message) << line;
  // Each of these lines is settled before zip or unzip is started.
  EXPECT_TRUE(host_.spawn.runs.empty());
}

TEST_F(PkzipTest, WithoutZipTheCommandIsUnknown) {
  host_.spawn.programs.erase("zip");
  // A missing zip is told without the Not saved lines, so it is looked for before they are
  // written; a zip that fails to start is told after them.
  EXPECT_EQ(host_.run("PKZIP.EXE -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"), "Bad command or file name\r\n");
  host_.spawn.programs["zip"] = "/usr/bin/zip";
  host_.spawn.startFails = true;
  // zip is there but cannot be started: the reason is told.
  const std::tuple<int, std::string, int> starts[] = {
      {ENOENT, "Bad command or file name\r\n", kNotFound},
      {EMFILE, "Too many open files - X.ZIP not made\r\n", kCannotDo},
      {ENFILE, "Too many open files - X.ZIP not made\r\n", kCannotDo},
      {ENOMEM, "Insufficient memory - X.ZIP not made\r\n", kArchiverFailed},
      {EAGAIN, "Insufficient memory - X.ZIP not made\r\n", kArchiverFailed},
  };
  for (const auto& [error, message, status] : starts) {
    host_.spawn.startError = error;
    EXPECT_EQ(host_.run("PKZIP.EXE -EX A:\\X.ZIP C:\\RG\\MSGS\\*.*"),
              std::string(kLeftOut) + message)
        << error;
    EXPECT_EQ(host_.status, status) << error;
    EXPECT_EQ(host_.fs.pathsBelow("/a"), Args{}) << error;
  }
}

}  // namespace
}  // namespace doscmd
