#pragma once

namespace archset {

// The program's handling of signals. Every layer hands over what it holds
// of the host in the same words: take() at the start, lend() for a while (an
// external command) and takeBack() after it, release() for good at the end.
class Signals {
 public:
  virtual ~Signals() = default;

  // Notes the dispositions in force at start (the signal mask of the start
  // is noted by the process launcher), then installs the program's
  // handlers: SIGFPE (divide fault, overflow) ends the run with its report;
  // SIGTERM, SIGHUP and the crash signals release the terminal and end the
  // process (128 + signal).
  virtual void take() = 0;

  // In place of take(), for a run that holds nothing a signal would have to
  // put back or end (no terminal in the program's mode, no command, no file
  // being replaced: the help written to a file or a pipe). Only the divide
  // fault's report and the failed writes are the program's; every other
  // signal keeps the disposition of the start, whose default action ends or
  // stops the process as the program's handling would. release() puts back
  // what it set. A host with nothing cheaper takes all.
  virtual void takeForOutputOnly() { take(); }

  // For a while (an external command runs): SIGINT and SIGQUIT are ignored
  // by the program (the command gets them), the other handlers stay.
  virtual void lend() = 0;
  // After the command: the program's own handling again.
  virtual void takeBack() = 0;

  // For good (the end of the run): puts back the dispositions of the start.
  virtual void release() = 0;
};

}  // namespace archset
