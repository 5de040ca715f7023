/*
 * Runs whole editor sessions on scripted keys and checks the stored file, the transcript and how
 * the run ended. Session::run() queues all the keys first, runs one of the two jobs until the menu
 * is quit or the run ends, and then closes the open files. The tests look at the file only after
 * that, by its name in the current directory.
 */
#include "config/config_editor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config/config_file.h"
#include "config/config_records_for_test.h"
#include "console/console.h"
#include "console/fake_terminal.h"
#include "console/keyboard.h"
#include "lifecycle/open_files.h"
#include "lifecycle/run_end.h"
#include "lifecycle/run_end_for_test.h"
#include "platform/temp_dir_for_test.h"

namespace archset {
namespace {

// A missing file gives an empty string, the same as an empty file.
std::string fileBytes(const char* name = "rgarch.cfg") {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An editor session with standard input and output redirected: the keys
// come from `typed`, the transcript goes to streams.output. The run's end
// closes the files as the end sequence does.
// The editor's two jobs: /E, the path entry pass first, and /D, the menu at once.
enum class EditorJob { pathEntry, reviewMenu };

// The members stand in the order they depend on each other: each is built after what it refers to
// and destroyed before it. The directory comes first and so goes last.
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
    streams.type(typed);
    // runEndOf() hands the end of the run back as a value, so the files are still closed below
    // after a break or the end of the input.
    RunEnd end = runEndOf([&] {
      if (job == EditorJob::pathEntry)
        editor.runPathEntry();
      else
        editor.runReviewMenu();
    });
    openFiles.closeAll();
    return end;
  }

  int menusShown() const {
    int count = 0;
    // The heading is printed in four pieces with colour changes between them; it is found as one
    // text because redirected output carries no colour sequences. Going on one character after
    // each match finds the next one.
    for (std::size_t at = 0;
         (at = streams.output.find("Is this correct?\r\n", at)) != std::string::npos; ++at) {
      ++count;
    }
    return count;
  }
};

// Seven entries, each ended by a carriage return, in slot order. Keys added after it answer the
// menu.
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
  // Position 0 shows that clearing the screen before the first question puts nothing into
  // redirected output.
  EXPECT_EQ(out.find("Enter Renegade main BBS directory: \r\n"
                     "IE: C:\\RG (DO NOT INCLUDE \\ AT END!)\r\n"
                     "C:\\RG\r\n"
                     "Enter Renegade Data directory: \r\n"),
            0u)
      << out;
  // The fifth question has no blank after its colon, unlike the first four.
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
  // The menu's "3" picks the slot and the next entry is its new value. The other six records are
  // written again from memory.
  RunEnd end = session.run(EditorJob::pathEntry, kFullPass + "3\rD:\\OTHER\rQ\r");
  EXPECT_EQ(end.code, ErrorCode::none);
  EXPECT_EQ(fileBytes(), configRecords({"C:\\RG", "C:\\RG\\DATA", "D:\\OTHER", "C:\\RG\\MENUS",
                                        "C:\\RG\\PROTOCOL", "C:\\RG\\MSGS", "A"}));
  EXPECT_EQ(session.menusShown(), 2);
  EXPECT_EQ(session.editor.mode(), PathEntryMode::singleChange);
}

TEST(ConfigEditor, AnswersOutsideTheTableShowTheMenuAgain) {
  Session session;
  // " 2 " selects slot 2 (the entry drops the blanks); 7 is accepted too.
  RunEnd end = session.run(EditorJob::reviewMenu, "QUIT\rY\r0\r8\r12\r2x\r\r 2 \rdata\r7\rB\rq\r");
  EXPECT_EQ(end.code, ErrorCode::none);
  // Seven answers select nothing, from "QUIT" to the empty one, and each uses up a menu. The
  // eighth menu takes " 2 ", the ninth takes 7 and the tenth takes q; "data" and "B" are values,
  // not answers.
  EXPECT_EQ(session.menusShown(), 10);
  EXPECT_EQ(fileBytes(), configRecords({"", "data", "", "", "", "", "B"}));
}

TEST(ConfigEditor, ReviewMenuAloneLeavesAnExistingFileAsItWasOnQuit) {
  Session session;
  // The extra bytes after the seventh record would be lost in any store, since a store writes
  // records only.
  const std::string before = configRecords({"1", "2", "3", "4", "5", "6", "7"}) + "extra";
  std::ofstream("rgarch.cfg", std::ios::binary) << before;
  EXPECT_EQ(session.run(EditorJob::reviewMenu, "Q\r").code, ErrorCode::none);
  EXPECT_EQ(fileBytes(), before);
}

TEST(ConfigEditor, ReviewMenuAloneThenOneChangeStoresOnlyThatValue) {
  Session session;
  std::ofstream("rgarch.cfg", std::ios::binary)
      << configRecords({"1", "2", "3", "4", "5", "6", "7"});
  EXPECT_EQ(session.run(EditorJob::reviewMenu, "2\rC:\\RG\\DATA\rq\r").code, ErrorCode::none);
  // The old values are never loaded, so the six slots that were not entered are stored empty.
  EXPECT_EQ(fileBytes(), configRecords({"", "C:\\RG\\DATA", "", "", "", "", ""}));
}

TEST(ConfigEditor, ABreakInSlotThreeLeavesTheFirstTwoStored) {
  Session session;
  // The break comes in the middle of the third entry, before its value reaches appendValue().
  RunEnd end = session.run(EditorJob::pathEntry, "C:\\RG\rC:\\RG\\DATA\rC:\\RG\\MI\x03");
  EXPECT_EQ(end.code, ErrorCode::breakKey);
  EXPECT_EQ(fileBytes(), configRecords({"C:\\RG", "C:\\RG\\DATA"}));
}

TEST(ConfigEditor, TheEndOfTheInputEndsTheRunWithTheValuesSoFar) {
  Session session;
  // The input runs out at the second question, when the first record has already been stored.
  RunEnd end = session.run(EditorJob::pathEntry, "C:\\RG\r");
  EXPECT_EQ(end.code, ErrorCode::inputPastEndOfFile);
  EXPECT_EQ(fileBytes(), configRecords({"C:\\RG"}));
}

}  // namespace
}  // namespace archset
