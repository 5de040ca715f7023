/*
 * Turns the program's arguments into the job of a run. The arguments are joined into a tail, the
 * option is cut out of it, and a table gives its job; the steps share no state.
 */
#include "driver/option.h"

#include <array>
#include <utility>

#include "platform/dos_case.h"

namespace archset {

std::string commandTail(const std::vector<std::string_view>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

std::string readOption(std::string_view tail) {
  std::size_t start = tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string option;
  for (char c : tail.substr(start)) {
    // Tested before the character is added, so the terminator never enters the option.
    if (c == '\0' || c == '\r') break;
    option += upperAscii(c);
  }
  return option;
}

Job matchOption(std::string_view option) {
  static constexpr std::array<std::pair<std::string_view, Job>, 4> kOptions{{
      {"/B", Job::backup},
      {"/E", Job::pathEntry},
      {"/U", Job::restore},
      {"/D", Job::reviewMenu},
  }};
  for (const auto& [text, job] : kOptions) {
    if (option == text) return job;
  }
  return Job::help;
}

}  // namespace archset
