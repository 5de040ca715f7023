/*
 * Builds the text of a failure report from the message table, without writing it anywhere; the
 * long form is the lead plus the location.
 */
#include "driver/fatal_report.h"

#ifndef ARCHSET_MODULE_NAME
#define ARCHSET_MODULE_NAME "ARCHSET"
#endif

namespace archset {

std::string moduleName() {
  std::string name = ARCHSET_MODULE_NAME;
  name.resize(8, ' ');
  return name;
}

std::string reportLead(ErrorCode code, std::string_view module) {
  std::string text = "\r\n";
  text += messageText(code);
  text += messageText(ErrorCode::inText);
  text += messageText(ErrorCode::moduleText);
  text += module;
  text += messageText(ErrorCode::atAddressText);
  return text;
}

std::string reportText(ErrorCode code, ReportLocation location, std::string_view module) {
  // The short form leaves out location and module, whatever the caller passes.
  if (isShortForm(code)) return "\r\n" + std::string(messageText(code)) + "\r\n";
  return reportLead(code, module) + location.text() + "\r\n";
}

}  // namespace archset
