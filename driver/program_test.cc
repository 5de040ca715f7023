/*
 * Runs runProgram and endRun against fakes and checks the exact bytes put out and the order in
 * which the host's services are taken and released. The RunProgram tests go the whole way from a
 * Platform and a command tail. The EndRun tests skip the start: EndFixture builds the console, the
 * keyboard and the EndServices, and hands endRun a ready RunEnd. The fakes record calls as text in
 * vectors, which the tests read after the run has returned.
 */
#include "driver/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/fake_terminal_display.h"
#include "console/keyboard.h"
#include "driver/end_sequence.h"
#include "lifecycle/open_files.h"
#include "lifecycle/run_end.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace archset {
namespace {

// The tests compare the whole list, so an extra, repeated or misplaced call fails as surely as a
// lacking one.
class FakeSignals final : public Signals {
 public:
  void take() override { calls.push_back("take"); }
  void takeForOutputOnly() override { calls.push_back("takeForOutputOnly"); }
  void lend() override { calls.push_back("lend"); }
  void takeBack() override { calls.push_back("takeBack"); }
  void release() override { calls.push_back("release"); }
  std::vector<std::string> calls;
};

class NoLauncher final : public ProcessLauncher {
 public:
  LaunchOutcome run(const std::string&, const std::vector<std::string>&,
                    const std::vector<std::string>&) override {
    // ADD_FAILURE marks the test failed but does not leave the function, so an outcome must still
    // be returned.
    ADD_FAILURE() << "no command is started here";
    return LaunchOutcome::cannotStart;
  }
};

// Compared byte for byte: line ends are CR LF, and an escape sequence anywhere in the output would
// break the match.
const std::string kBannerAndHelp =
    "ArchivSet ver1.0 Alpha\r\n"
    "Extra Help:\r\n"
    "  /B - Backup Renegade using config file (rgarch.cfg)\r\n"
    "  /E - Edit Config file\r\n"
    "  /U - Unpack renegade backup files into Renegade! (will completely re-install\r\n"
    "  RG for you with all old settings, etc)\r\n"
    "  /D - Go directly to the config file editor.  Don't ask for paths before.\r\n";

TEST(RunProgram, HelpOnARedirectedOutputIsPlainBytes) {
  FakeStdStreams streams(Stream::redirected, Stream::redirected);
  FakeSignals signals;
  NoLauncher launcher;
  // The null display together with the help job is what makes runProgram choose takeForOutputOnly;
  // "/H" matches no option and so means help.
  Platform platform{streams, nullptr, nullptr, nullptr, signals, launcher, {}, nullptr};
  EXPECT_EQ(runProgram(platform, "/H"), 0);
  EXPECT_EQ(streams.output, kBannerAndHelp);
  // Holds because runProgram calls holdOutput before the screen is cleared and the banner printed.
  EXPECT_EQ(streams.outputWrites, 1);
  // Nothing of the host is held: only the faults and the writes are taken.
  EXPECT_EQ(signals.calls, (std::vector<std::string>{"takeForOutputOnly", "release"}));
}

TEST(RunProgram, TheTerminalIsInTheProgramsModeOnlyBetweenStartAndEnd) {
  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  FakeSignals signals;
  NoLauncher launcher;
  Platform platform{streams, &terminal.display, &terminal.input, nullptr, signals, launcher, {}, nullptr};
  // The empty tail is the help too, but with a display present the full take is expected.
  EXPECT_EQ(runProgram(platform, ""), 0);
  EXPECT_EQ(signals.calls, (std::vector<std::string>{"take", "release"}));
  ASSERT_FALSE(terminal.calls.empty());
  EXPECT_EQ(terminal.calls.front(), "take");
  EXPECT_EQ(terminal.calls.back(), "release");
  // The help stays on the screen: nothing clears it at the end.
  std::string output = terminal.output();
  std::size_t help = output.find("Don't ask for paths before.");
  // Must stop the test here: a search starting at npos finds nothing, so the check for a later
  // clear would pass without testing anything.
  ASSERT_NE(help, std::string::npos);
  // Searched from the help onwards, since the clear at the start of the run is legitimate.
  EXPECT_EQ(output.find("\x1b[2J", help), std::string::npos);
  EXPECT_EQ(output.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(output.find("\x1b[?25h", help), std::string::npos);  // cursor shown again
}

// What becomes of a FakeFile's close.
enum class Close { succeeds, failsAsDiskFull };

// A file whose close may fail, as a full disk makes it fail.
class FakeFile final : public OpenFile {
 public:
  FakeFile(OpenFiles& files, std::vector<std::string>& log, std::string name, Close close)
      : files_(files), log_(log), name_(std::move(name)), close_(close) {
    files_.add(*this);
  }
  void close() override {
    // Leaves the list before the close can fail, so a failed file does not stay registered as
    // open.
    files_.remove(*this);
    log_.push_back("close " + name_);
    if (close_ == Close::failsAsDiskFull) failRun(ErrorCode::diskFull);
  }

 private:
  OpenFiles& files_;
  std::vector<std::string>& log_;
  std::string name_;
  Close close_;
};

struct EndFixture {
  FakeTerminalDisplay terminal;
  FakeStdStreams streams;
  FakeSignals signals;
  OpenFiles files;
  std::vector<std::string> log;

  explicit EndFixture(Stream both, FakeCapabilities entry = FakeCapabilities::xterm256())
      : terminal({}, std::move(entry)), streams(both, both) {}
  // Console and keyboard live only for this call; the fakes and the log belong to the fixture and
  // can be inspected afterwards.
  int end(RunEnd how) {
    Console console(streams.outputConsole ? &terminal.display : nullptr, streams);
    std::unique_ptr<Keyboard> keyboard =
        openKeyboard(streams.outputConsole ? &terminal.input : nullptr, streams);
    EndServices services{console, *keyboard, files, signals};
    return endRun(how, services);
  }
};

TEST(EndRun, AFailingCloseTurnsTheNormalEndIntoTheErrorEnd) {
  EndFixture fixture(Stream::redirected);
  FakeFile first(fixture.files, fixture.log, "first", Close::failsAsDiskFull);
  FakeFile second(fixture.files, fixture.log, "second", Close::succeeds);
  EXPECT_EQ(fixture.end(RunEnd{}), 0);
  // The second file is closed although the first one's close failed.
  EXPECT_EQ(fixture.log, (std::vector<std::string>{"close first", "close second"}));
  EXPECT_TRUE(fixture.files.empty());
  EXPECT_NE(fixture.streams.output.find("\r\nDisk full in module ARCHSET  at address "),
            std::string::npos)
      << fixture.streams.output;
  EXPECT_EQ(fixture.signals.calls, (std::vector<std::string>{"release"}));
}

// On any terminal, a dumb one too.
TEST(EndRun, TheReportThenTheKeyWaitOnTheConsole) {
  for (bool dumb : {false, true}) {
    EndFixture fixture(Stream::console,
                       dumb ? FakeCapabilities::dumb() : FakeCapabilities::xterm256());
    fixture.terminal.type("q");  // typed before the prompt: discarded, never the answer
    // The two halves are printed as four hex digits each, zeros kept: 0x0042 becomes 0042.
    RunEnd failure{ErrorCode::fileNotFound, {0x1234, 0x0042}};
    EXPECT_EQ(fixture.end(failure), 0);
    // A dumb terminal is written to through its display, as printed text.
    EXPECT_EQ(dumb ? fixture.terminal.output() : fixture.streams.output,
              "\r\nFile not found in module ARCHSET  at address 1234:0042\r\n"
              "\r\nHit any key to return to system\r\n")
        << dumb;
    // The keys typed before the wait are thrown away before it reads one.
    auto discard =
        std::find(fixture.terminal.calls.begin(), fixture.terminal.calls.end(), "discard");
    EXPECT_NE(discard, fixture.terminal.calls.end()) << dumb;
    // The prompt is out before the wait.
    if (dumb) {
      // The search stops at the discard and returns it when no write came earlier, so "less than"
      // proves there was one.
      EXPECT_LT(std::find(fixture.terminal.calls.begin(), discard, "write"), discard);
    }
    EXPECT_EQ(fixture.terminal.calls.back(), "release") << dumb;
  }
}

TEST(EndRun, TheBreakIsWrittenAtTheCursorWithoutLineEnd) {
  EndFixture fixture(Stream::redirected);
  // 0x800D lies below 0x9800, so isShortForm is false for it, yet neither location nor key prompt
  // may appear.
  EXPECT_EQ(fixture.end(RunEnd{ErrorCode::breakKey, {}}), 0);
  EXPECT_EQ(fixture.streams.output, "*Break*");
}

TEST(EndRun, TheShortFormHasNoLocationAndNoKeyWait) {
  EndFixture fixture(Stream::console);
  // 0x9802 is in the short class; the location {1, 2} is given to show that it is dropped.
  EXPECT_EQ(fixture.end(RunEnd{ErrorCode::startOutOfMemory, {1, 2}}), 0);
  EXPECT_EQ(fixture.streams.output, "\r\nOut of memory\r\n");
}

}  // namespace
}  // namespace archset
