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
  const std::string_view pieces[] = {"\r\n",
                                     messageText(code),
                                     messageText(ErrorCode::inText),
                                     messageText(ErrorCode::moduleText),
                                     module,
                                     messageText(ErrorCode::atAddressText)};
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces) text += piece;
  return text;
}

std::string reportText(ErrorCode code, ReportLocation location, std::string_view module) {
  if (isShortForm(code)) return "\r\n" + std::string(messageText(code)) + "\r\n";
  return reportLead(code, module) + location.text() + "\r\n";
}

}  // namespace archset
