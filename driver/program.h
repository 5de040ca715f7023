#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace archset {

class ConsoleKeys;
class ProcessLauncher;
class ProgramFiles;
class Display;
class Signals;
class StdStreams;
class TerminalInput;

// The host's services, as the entry point hands them to the program.
struct Platform {
  StdStreams& streams;
  Display* display;          // the screen; null when there is none
  TerminalInput* keys;       // the keys typed at it; null when there are none
  ConsoleKeys* consoleKeys;  // the key events of a console that reports them; null elsewhere
  Signals& signals;
  ProcessLauncher& launcher;
  std::vector<std::string> environment;  // as the process received it
  ProgramFiles* programFiles;  // where the interpreter finds the archivers; null: it has them
};

// One run of the program: start-up, banner, the job the option chooses,
// and the end, normal or not. Returns the exit code (always 0); a run that a
// signal ends does not return.
int runProgram(Platform& platform, std::string_view tail);

}  // namespace archset
