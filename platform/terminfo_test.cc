#include "platform/terminfo.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

// Against the entries installed on the machine (ncurses-base has them all).
TEST(Terminfo, ReadsTheEntryThatTermNames) {
  auto xterm = loadTerminfo("xterm-256color");
  EXPECT_TRUE(xterm->known());
  EXPECT_EQ(xterm->string("cup", 2, 4), "\x1b[3;5H");
  EXPECT_EQ(xterm->string("setaf", 15), "\x1b[97m");
  EXPECT_EQ(xterm->string("Ss", 4), "\x1b[4 q");  // an extended capability
  EXPECT_EQ(xterm->number("colors"), 256);
  EXPECT_TRUE(xterm->flag("bce"));
  EXPECT_EQ(xterm->string("no-such-capability"), std::nullopt);

  auto vt100 = loadTerminfo("vt100");
  EXPECT_EQ(vt100->string("cup", 0, 0), "\x1b[1;1H");  // without its $<5> delay
  EXPECT_EQ(vt100->number("colors"), std::nullopt);
  EXPECT_FALSE(vt100->flag("bce"));
  EXPECT_EQ(vt100->string("civis"), std::nullopt);

  // Each answers from its own entry, whichever was read last.
  EXPECT_EQ(xterm->string("civis"), "\x1b[?25l");
  EXPECT_EQ(xterm->number("colors"), 256);
}

TEST(Terminfo, NoEntryIsNeverAnErrorAndOffersNothing) {
  for (const char* term : {static_cast<const char*>(nullptr), "", "archset-no-such-terminal"}) {
    auto none = loadTerminfo(term);
    EXPECT_FALSE(none->known());
    EXPECT_EQ(none->string("cup", 1, 1), std::nullopt);
    EXPECT_EQ(none->string("cr"), std::nullopt);
    EXPECT_EQ(none->number("colors"), std::nullopt);
    EXPECT_FALSE(none->flag("am"));
  }
  auto dumb = loadTerminfo("dumb");
  EXPECT_TRUE(dumb->known());
  EXPECT_EQ(dumb->string("cup", 1, 1), std::nullopt);
  EXPECT_EQ(dumb->string("cr"), "\r");
}

}  // namespace
}  // namespace archset
