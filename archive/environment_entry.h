#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archset {

// How the names of environment entries compare.
enum class NameCase {
  exact,   // DOS, Unix: "COMSPEC" in capitals only
  ignored  // Windows, whose own entries are "ComSpec" and "Path"
};

// The rule of this host (platform/host_rules.h).
NameCase hostNameCase();

// The value of the first entry of environment ("NAME=value", in order)
// whose name is name (by the rule of names); nullopt when there is none.
std::optional<std::string> environmentValue(const std::vector<std::string>& environment,
                                            std::string_view name,
                                            NameCase names = hostNameCase());

}  // namespace archset
