#pragma once

namespace archset {

// The program's handling of signals, taken over at start and put back at
// every end and around every external command.
class Signals {
 public:
  virtual ~Signals() = default;

  // Notes the dispositions and the signal mask in force at start, then
  // installs the program's handlers: SIGFPE (divide fault, overflow) ends
  // the run with its report; SIGTERM, SIGHUP and the crash signals restore
  // the terminal and end the process (128 + signal).
  virtual void takeOver() = 0;

  // While an external command runs: SIGINT and SIGQUIT are ignored by the
  // program (the command gets them), the other handlers stay.
  virtual void ignoreBreakWhileWaiting() = 0;
  // After the command: the program's own handling again.
  virtual void endWaiting() = 0;

  // Puts back the dispositions of the start, for good.
  virtual void restoreStart() = 0;
};

}  // namespace archset
