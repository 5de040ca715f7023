#include "config/config_name.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

TEST(CaseVariantOf, FindsTheNameInAnotherLetterCase) {
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> expected;
  } cases[] = {
      {{"RGARCH.CFG"}, "RGARCH.CFG"},
      {{"a", "Rgarch.Cfg", "b"}, "Rgarch.Cfg"},
      {{"rgarch.cfg"}, std::nullopt},  // the name itself is no variant
      {{}, std::nullopt},
      {{"rgarch.cf", "rgarch.cfg.bak", "RGARCH_CFG", "rgarch.cfg "}, std::nullopt},
      // Only ASCII letters fold: a byte that differs otherwise is another name.
      {{"rgarch\xAE"
        "cfg"},
       std::nullopt},
      {{"rgarch.cfg", "RGARCH.CFG"}, "RGARCH.CFG"},
      {{"rgARCH.cfg", "RGARCH.CFG", "Rgarch.cfg"}, "RGARCH.CFG"},  // first in byte order
  };
  for (const Case& c : cases) {
    EXPECT_EQ(caseVariantOf("rgarch.cfg", c.names), c.expected)
        << (c.names.empty() ? "" : c.names.front());
  }
}

}  // namespace
}  // namespace archset
