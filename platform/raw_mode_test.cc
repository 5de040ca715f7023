/*
 * Checks programModeFrom on termios values built by hand, so no terminal is needed: one test looks
 * at what must change, the other at what must survive.
 */
#include "platform/raw_mode.h"

#include <gtest/gtest.h>

namespace archset {
namespace {

// A cooked terminal as a login shell leaves it.
termios cooked() {
  termios t{};
  t.c_iflag = ICRNL | IXON | BRKINT | IMAXBEL | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  // CS7, PARENB, VMIN 0 and VTIME 5 all differ from the program mode, so a setting that
  // programModeFrom left alone would fail a check.
  t.c_cflag = CS7 | PARENB | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 5;
  t.c_cc[VINTR] = 3;
  return t;
}

TEST(RawMode, ClearsWhatWouldEatOrChangeKeysAndOutput) {
  termios mode = programModeFrom(cooked());
  struct Flag {
    const char* name;
    tcflag_t flags;
    tcflag_t bit;
  };
  for (const Flag& off : {
           Flag{"ISIG", mode.c_lflag, ISIG},
           Flag{"ICANON", mode.c_lflag, ICANON},
           Flag{"ECHO", mode.c_lflag, ECHO},
           Flag{"IEXTEN", mode.c_lflag, IEXTEN},
           Flag{"IXON", mode.c_iflag, IXON},
           Flag{"ICRNL", mode.c_iflag, ICRNL},
           Flag{"BRKINT", mode.c_iflag, BRKINT},
           Flag{"OPOST", mode.c_oflag, OPOST},
           Flag{"PARENB", mode.c_cflag, PARENB},
       }) {
    EXPECT_EQ(off.flags & off.bit, 0u) << off.name;
  }
  // Compared under the whole CSIZE mask, as the character size is a field and not a single flag.
  EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(mode.c_cc[VMIN], 1);
  EXPECT_EQ(mode.c_cc[VTIME], 0);
}

TEST(RawMode, KeepsTheRest) {
  termios start = cooked();
  termios mode = programModeFrom(start);
  EXPECT_NE(mode.c_iflag & IUTF8, 0u);
  EXPECT_NE(mode.c_oflag & ONLCR, 0u);  // inert without OPOST
  EXPECT_NE(mode.c_cflag & CREAD, 0u);
  EXPECT_NE(mode.c_cflag & HUPCL, 0u);
  // The interrupt character stays assigned; with ISIG off it raises no signal.
  EXPECT_EQ(mode.c_cc[VINTR], 3);
}

}  // namespace
}  // namespace archset
