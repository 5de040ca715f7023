/*
 * Runs the editor from scripted keys to the end of the run, and checks the code it ended with, the
 * text it showed and the bytes left in the configuration file. Each test builds a Session,
 * prepares a file if it needs one, and calls run(), which queues the keys, starts one of the two
 * jobs and closes the files. The file is compared after that, against records built by the same
 * helper that prepares the stored ones.
 */
#include "config/config_editor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_records_for_test.h"
#include "console/console.h"
#include "console/fake_terminal.h"
#include "console/keyboard.h"
#include "lifecycle/open_files.h"
#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"
#include "lifecycle/text_length.h"
#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

// Binary mode keeps the CR and LF bytes as they are stored. A file that can't be opened gives an
// empty string, the same as an empty file.
std::string fileBytes(const char* name = "rgarch.cfg") {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An editor session with standard input and output redirected: the keys
// come from `typed`, the transcript goes to streams.output. The run's end
// closes the files as the end sequence does.
// The editor's two jobs: /E, the path entry pass first, and /D, the menu at once.
enum class EditorJob { pathEntry, reviewMenu };

// The order of the members matters: console and keyboard take streams, file takes openFiles, and
// editor takes console, keyboard and file, so each must be declared after what it refers to. dir
// comes first and so is destroyed last, after everything that may hold a file in it.
struct Session {
  ScopedTempDir dir;
  FakeStdStreams streams{Stream::redirected, Stream::redirected};
  Console console{nullptr, streams};
  StreamKeyboard keyboard{streams};
  OpenFiles openFiles;
  ConfigFile file{openFiles};
  ConfigEditor editor{console, keyboard, file};

  // How the run ended: code none when the menu was quit.
  RunEnd run(EditorJob job, std::string_view typed) {
    // All the keys are queued before the run starts. A script that doesn't quit the menu ends the
    // run with an error code when the keys run out.
    streams.type(typed);
    RunEnd end = runEndOf([&] {
      if (job == EditorJob::pathEntry)
        editor.runPathEntry();
      else
        editor.runReviewMenu();
    });
    // The editor leaves its file open, so it is closed here, however the run ended, before a test
    // reads it back.
    openFiles.closeAll();
    return end;
  }

  int menusShown() const {
    int count = 0;
    // The search resumes one character after the last hit. The marker can't overlap itself, so
    // each menu is counted once.
    for (std::size_t at = 0;
         (at = streams.output.find("Is this correct?\r\n", at)) != std::string::npos; ++at) {
      ++count;
    }
    return count;
  }
};

// Seven answers, each ended by CR, and none for the menu that follows: a test appends its own menu
// answers, such as "q\r".
const std::string kFullPass =
    "C:\\RG\rC:\\RG\\DATA\rC:\\RG\\MISC\rC:\\RG\\MENUS\r"
    "C:\\RG\\PROTOCOL\rC:\\RG\\MSGS\rA\r";

TEST(ConfigEditor, TheFullPassStoresSevenRecordsAndShowsThemInTheMenu) {
  Session session;
  RunEnd end = session.run(EditorJob::pathEntry, kFullPass + "q\r");
  EXPECT_EQ(end.code, ErrorCode::none);
  EXPECT_EQ(fileBytes(), configRecords({"C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS",
                                        "C:\\RG\\PROTOCOL", "C:\\RG\\MSGS", "A"}));
  const std::string& out = session.streams.output;
  // Position 0 means that the output starts with this text. The third line is the echo of the
  // typed value.
  EXPECT_EQ(out.find("Enter Renegade main BBS directory: \r\n"
                     "IE: C:\\RG (DO NOT INCLUDE \\ AT END!)\r\n"
                     "C:\\RG\r\n"
                     "Enter Renegade Data directory: \r\n"),
            0u)
      << out;
  EXPECT_NE(out.find("Enter Renegade Protocols directory:\r\nIE: C:\\RG\\PROTOCOL"),
            std::string::npos);
  EXPECT_NE(out.find("Is this correct?\r\n"
                     "[1] RG Main BBS Dir:\r\nC:\\RG\r\n"
                     "[2] RG Data Dir:\r\nC:\\RG\\DATA\r\n"
                     "[3] RG Misc Dir:\r\nC:\\RG\\MISC\r\n"
                     "[4] RG Menus Dir:\r\nC:\\RG\\MENUS\r\n"
                     "[5] RG Protocols Dir:\r\nC:\\RG\\PROTOCOL\r\n"
                     "[6] RG Messages Dir:\r\nC:\\RG\\MSGS\r\n"
                     "[7] Drive to put files in:\r\nA\r\n"
                     "\r\n"
                     "Start changing at which path (1-6) (Q=Quit)? q\r\n"),
            std::string::npos)
      << out;
}

TEST(ConfigEditor, ASingleChangeRewritesAllSevenAndComesBackToTheMenu) {
  Session session;
  RunEnd end = session.run(EditorJob::pathEntry, kFullPass + "3\rD:\\OTHER\rQ\r");
  EXPECT_EQ(end.code, ErrorCode::none);
  EXPECT_EQ(fileBytes(), configRecords({"C:\\RG", "C:\\RG\\DATA", "D:\\OTHER", "C:\\RG\\MENUS",
                                        "C:\\RG\\PROTOCOL", "C:\\RG\\MSGS", "A"}));
  // One menu after the full pass and one after the change of slot 3. The file still holds seven
  // records, with the third replaced in its place.
  EXPECT_EQ(session.menusShown(), 2);
  EXPECT_EQ(session.editor.mode(), PathEntryMode::singleChange);
}

TEST(ConfigEditor, AnswersOutsideTheTableShowTheMenuAgain) {
  Session session;
  // " 2 " selects slot 2 (the entry drops the blanks); 7 is accepted too.
  RunEnd end = session.run(EditorJob::reviewMenu, "QUIT\rY\r0\r8\r12\r2x\r\r 2 \rdata\r7\rB\rq\r");
  EXPECT_EQ(end.code, ErrorCode::none);
  // Seven refused answers, the empty one included, then the menus answered by " 2 ", "7" and "q":
  // 7 + 3 = 10.
  EXPECT_EQ(session.menusShown(), 10);
  EXPECT_EQ(fileBytes(), configRecords({"", "data", "", "", "", "", "B"}));
}

// The menu as a redirected output shows it, over these seven values.
std::string menuOf(const std::vector<std::string_view>& values) {
  // The labels are written out again because the editor's own table is local to its source file; a
  // label changed there must be changed here too.
  constexpr std::string_view kLabels[] = {
      "[1] RG Main BBS Dir:",      "[2] RG Data Dir:",      "[3] RG Misc Dir:",
      "[4] RG Menus Dir:",         "[5] RG Protocols Dir:", "[6] RG Messages Dir:",
      "[7] Drive to put files in:"};
  std::string menu = "Is this correct?\r\n";
  for (std::size_t slot = 0; slot < values.size(); ++slot) {
    menu += kLabels[slot];
    menu += "\r\n";
    menu += values[slot];
    menu += "\r\n";
  }
  // The text stops right after the prompt, so a caller appends the echo of the answer, such as
  // "Q\r\n", to get the rest of the output.
  return menu + "\r\nStart changing at which path (1-6) (Q=Quit)? ";
}

const std::vector<std::string_view> kNoValues(PathSet::slotCount);

// The temporary stream is destroyed at the end of the statement, so the file is closed before a
// run opens it. An existing file is replaced.
void writeFile(const char* name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// A time well before the run, so that a rewrite would show in the file's
// time however coarse the file system's clock.
void backdate(const char* name) {
  std::filesystem::last_write_time(
      name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
}

TEST(ConfigEditor, ReviewMenuAloneShowsTheStoredValuesAndQuittingLeavesTheFileAsItWas) {
  Session session;
  const std::vector<std::string_view> values = {
      " lead", "trail ", "a,b", "C:\\RG\\MENUS", "C:\\RG\\PROTOCOL", "", "A"};
  // The tail after the seventh record would be lost in a rewrite, so finding it again shows that
  // quitting stored nothing.
  const std::string before = configRecords(values) + "extra";
  writeFile("rgarch.cfg", before);
  backdate("rgarch.cfg");
  // Read back after backdating, not computed, since the file system may round the time it stores.
  const auto written = std::filesystem::last_write_time("rgarch.cfg");
  EXPECT_EQ(session.run(EditorJob::reviewMenu, "Q\r").code, ErrorCode::none);
  EXPECT_EQ(session.streams.output, menuOf(values) + "Q\r\n");
  EXPECT_EQ(fileBytes(), before);
  EXPECT_EQ(std::filesystem::last_write_time("rgarch.cfg"), written);  // not rewritten
}

// A file the program wrote keeps the other six records byte for byte; a
// hand-written one is rewritten with the values a backup reads from it.
TEST(ConfigEditor, ReviewMenuAloneThenOneChangeKeepsTheOtherSixValues) {
  {
    // Each half has its own block, so the first session and its directory are gone before the
    // second one is built.
    Session session;
    std::vector<std::string_view> values = {"C:\\RG",
                                            "  C:\\RG\\DATA ",
                                            "C:\\RG\\MISC,X",
                                            "C:\\RG\\MENUS",
                                            "C:\\RG\\PROTOCOL",
                                            "C:\\RG\\MSGS",
                                            "Q"};
    writeFile("rgarch.cfg", configRecords(values));
    EXPECT_EQ(session.run(EditorJob::reviewMenu, "7\rA\rQ\r").code, ErrorCode::none);
    const std::string& out = session.streams.output;
    EXPECT_EQ(out.find(menuOf(values)), 0u) << out;
    // Changed between the two checks on purpose: the output must start with the menu over the
    // stored "Q" and end with the menu over the new "A".
    values[6] = "A";
    EXPECT_TRUE(out.ends_with(menuOf(values) + "Q\r\n")) << out;
    EXPECT_EQ(fileBytes(), configRecords(values));
  }
  {
    Session session;
    // Seven values in mixed forms: blanks around the first, a comma between the second and third,
    // a lone CR after the third, quotes around the fourth, and text after \x1A that is not part of
    // the seventh. The rewrite stores them all in the one record form.
    writeFile("rgarch.cfg",
              "  C:\\RG  \r\nC:\\RG\\DATA,C:\\RG\\MISC\r\"C:\\RG\\MENUS\"\r\n"
              "C:\\RG\\PROTOCOL\r\nC:\\RG\\MSGS\r\nA\x1A garbage");
    EXPECT_EQ(session.run(EditorJob::reviewMenu, "2\rD:\\DATA\rq\r").code, ErrorCode::none);
    EXPECT_EQ(fileBytes(), configRecords({"C:\\RG", "D:\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS",
                                          "C:\\RG\\PROTOCOL", "C:\\RG\\MSGS", "A"}));
  }
}

// A file that a backup could not read is not reported: the menu shows seven
// empty values, quitting leaves the file as it was, and a change stores
// the one value with six empty ones, or fails as any store there fails.
TEST(ConfigEditor, ReviewMenuAloneOverAFileABackupCannotReadShowsSevenEmptyValues) {
  const std::string records =
      configRecords({"C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS", "C:\\RG\\PROTOCOL",
                     "C:\\RG\\MSGS", "A"});
  std::string lineFeeds = records;
  std::erase(lineFeeds, '\r');
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    ErrorCode changing;                  // how a change ends the run
  };
  // Cutting five bytes removes the whole last record, the one for "A", and leaves six. The too
  // long value is one character over the limit and stands before seven good records.
  const Case cases[] = {
      {"no file", std::nullopt, ErrorCode::none},
      {"empty", "", ErrorCode::none},
      {"six records", records.substr(0, records.size() - 5), ErrorCode::none},
      {"one unquoted line", "whatever was there", ErrorCode::none},
      {"lines ended by LF alone", lineFeeds, ErrorCode::none},
      {"a value too long", configRecord(std::string(kMaxTextLength + 1, 'x')) + records,
       ErrorCode::none},
      {"a folder in its place", std::nullopt, ErrorCode::pathFileAccessError},
  };
  for (const Case& c : cases) {
    auto make = [&] {
      if (c.content) writeFile("rgarch.cfg", *c.content);
      // An expected failure also marks the folder case, so a new case that fails for another
      // reason would get a folder here as well.
      if (c.changing != ErrorCode::none) std::filesystem::create_directory("rgarch.cfg");
    };
    auto unchanged = [&] {
      if (c.content) return fileBytes() == *c.content;
      // Without content, a missing file must still be missing after quitting, and the folder must
      // still be there.
      return std::filesystem::exists("rgarch.cfg") == (c.changing != ErrorCode::none);
    };
    {
      Session session;
      make();
      EXPECT_EQ(session.run(EditorJob::reviewMenu, "q\r").code, ErrorCode::none) << c.name;
      EXPECT_EQ(session.streams.output, menuOf(kNoValues) + "q\r\n") << c.name;
      EXPECT_TRUE(unchanged()) << c.name;
    }
    {
      // A fresh session and file, so that the change starts from the same state as the quit above.
      Session session;
      make();
      EXPECT_EQ(session.run(EditorJob::reviewMenu, "2\rX\rq\r").code, c.changing) << c.name;
      // Only the start of the output is compared, because a change that fails ends the run before
      // a second menu.
      EXPECT_EQ(session.streams.output.find(menuOf(kNoValues)), 0u) << c.name;
      if (c.changing == ErrorCode::none)
        EXPECT_EQ(fileBytes(), configRecords({"", "X", "", "", "", "", ""})) << c.name;
      else
        EXPECT_TRUE(std::filesystem::is_directory("rgarch.cfg")) << c.name;
    }
  }
}

TEST(ConfigEditor, ABreakInSlotThreeLeavesTheFirstTwoStored) {
  Session session;
  // The break comes in the middle of the third entry. Slots 1 and 2 were appended as they were
  // entered, and the partial text is not stored.
  RunEnd end = session.run(EditorJob::pathEntry, "C:\\RG\rC:\\RG\\DATA\rC:\\RG\\MI\x03");
  EXPECT_EQ(end.code, ErrorCode::breakKey);
  EXPECT_EQ(fileBytes(), configRecords({"C:\\RG", "C:\\RG\\DATA"}));
}

TEST(ConfigEditor, TheEndOfTheInputEndsTheRunWithTheValuesSoFar) {
  Session session;
  // The keys run out when slot 2 is asked, so the file holds the one record appended after slot 1.
  RunEnd end = session.run(EditorJob::pathEntry, "C:\\RG\r");
  EXPECT_EQ(end.code, ErrorCode::inputPastEndOfFile);
  EXPECT_EQ(fileBytes(), configRecords({"C:\\RG"}));
}

}  // namespace
}  // namespace archset
