// Takes the fault handling of the Windows build as archset does, then makes
// the fault its argument names: "divide" (an integer divide by zero) or
// "access" (a write through a null pointer). What the handlers write is
// the probe's output.
#include <cstring>
#include <string>

#include "driver/fatal_report.h"
#include "lifecycle/error_code.h"
#include "platform/win_signals.h"

int main(int argc, char** argv) {
  using namespace archset;
  const std::string division = reportLead(ErrorCode::divisionByZero, moduleName());
  const std::string overflow = reportLead(ErrorCode::overflow, moduleName());
  WinSignals signals(division, overflow);
  signals.take();
  const std::string fault = argc > 1 ? argv[1] : "";
  volatile int zero = 0;
  volatile int* volatile nowhere = nullptr;
  if (fault == "divide") return 100 / zero;
  if (fault == "access") *nowhere = 1;
  return 99;
}
