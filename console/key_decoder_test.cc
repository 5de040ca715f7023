#include "console/key_decoder.h"
#include "console/scripted_keyboard_for_test.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

namespace archset {

// Found by gtest through the argument's namespace.
static void PrintTo(const Key& key, std::ostream* os) {
  *os << "Key{kind " << static_cast<int>(key.kind) << ", code " << static_cast<int>(key.code)
      << "}";
}

namespace {

using K = KeyKind;

std::vector<Key> decode(const std::vector<std::string>& bursts) {
  return decodeBursts(bursts);
}

std::vector<Key> decode(const std::string& bytes) {
  return decode(std::vector{bytes});
}

Key ch(char c) {
  return Key::character(static_cast<unsigned char>(c));
}
Key k(KeyKind kind) {
  return Key::of(kind);
}

struct SequenceCase {
  const char* terminal;
  std::string bytes;
  Key key;
};

// The terminal and the bytes in hex, e.g. "xterm_1B5B41": the same from run
// to run, so that the test's name is too.
std::string sequenceName(const SequenceCase& c) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string name;
  for (const char* letter = c.terminal; *letter; ++letter)
    name += std::isalnum(static_cast<unsigned char>(*letter)) ? *letter : '_';
  name += '_';
  for (unsigned char byte : c.bytes) {
    name += kDigits[byte >> 4];
    name += kDigits[byte & 0xF];
  }
  return name;
}

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << sequenceName(c);
}

class SingleKeySequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(SingleKeySequence, DecodesToOneKey) {
  const SequenceCase& c = GetParam();
  std::vector<Key> keys = decode(c.bytes);
  ASSERT_EQ(keys.size(), 1u) << c.terminal;
  EXPECT_EQ(keys[0], c.key) << c.terminal;
}

const SequenceCase kSequences[] = {
    // xterm, VTE, tmux (normal cursor mode)
    {"xterm", "\x1b[A", k(K::unbound)},
    {"xterm", "\x1b[B", k(K::unbound)},
    {"xterm", "\x1b[C", k(K::right)},
    {"xterm", "\x1b[D", k(K::left)},
    {"xterm", "\x1b[H", k(K::home)},
    {"xterm", "\x1b[F", k(K::end)},
    {"xterm", "\x1b[1;5D", k(K::ctrlLeft)},
    {"xterm", "\x1b[1;5C", k(K::ctrlRight)},
    {"xterm", "\x1b[1;6D", k(K::ctrlLeft)},  // Ctrl-Shift
    {"xterm", "\x1b[1;5A", k(K::unbound)},
    {"xterm", "\x1b[1;2D", k(K::left)},     // Shift leaves the cursor keys alone
    {"xterm", "\x1b[1;3D", k(K::unbound)},  // Alt-Left
    {"xterm", "\x1b[1;5H", k(K::unbound)},  // Ctrl-Home
    {"xterm", "\x1b[1;5F", k(K::ctrlEnd)},
    {"xterm", "\x1b[2~", k(K::ins)},
    {"xterm", "\x1b[3~", k(K::del)},
    {"xterm", "\x1b[3;5~", k(K::unbound)},  // Ctrl-Del
    {"xterm", "\x1b[5~", k(K::unbound)},
    {"xterm", "\x1b[6~", k(K::unbound)},
    {"xterm", "\x1b[6;5~", k(K::unbound)},
    {"xterm", "\x1b[Z", k(K::unbound)},  // Shift-Tab
    {"xterm", "\x1bOP", k(K::functionKey)},
    {"xterm", "\x1bOS", k(K::functionKey)},
    {"xterm", "\x1b[15~", k(K::functionKey)},
    {"xterm", "\x1b[24~", k(K::functionKey)},
    {"xterm", "\x1b[1;2P", k(K::unbound)},     // Shift-F1
    {"xterm", "\x1b[1;2R", k(K::unbound)},     // Shift-F3 (also a cursor report)
    {"xterm", "\x1b[15;5~", k(K::unbound)},    // Ctrl-F5
    {"xterm", "\x1b[24;3~", k(K::unbound)},    // Alt-F12
    {"xterm", "\x1b[200~", k(K::unbound)},     // paste mark: never enabled
    {"xterm", "\x1b[<0;3;4M", k(K::unbound)},  // mouse report: never enabled
    // application cursor mode
    {"xterm app", "\x1bOD", k(K::left)},
    {"xterm app", "\x1bOC", k(K::right)},
    {"xterm app", "\x1bOA", k(K::unbound)},
    {"xterm app", "\x1bOH", k(K::home)},
    {"xterm app", "\x1bOF", k(K::end)},
    {"old xterm", "\x1bO5D", k(K::ctrlLeft)},
    {"old xterm", "\x1bO2P", k(K::unbound)},
    // tmux and the Linux console
    {"tmux", "\x1b[1~", k(K::home)},
    {"tmux", "\x1b[4~", k(K::end)},
    {"linux", "\x1b[[A", k(K::functionKey)},
    {"linux", "\x1b[[E", k(K::functionKey)},
    {"linux", "\x1b[25~", k(K::unbound)},  // Shift-F1 on the console
    // rxvt
    {"rxvt", "\x1b[7~", k(K::home)},
    {"rxvt", "\x1b[8~", k(K::end)},
    {"rxvt", "\x1b[7^", k(K::unbound)},  // Ctrl-Home
    {"rxvt", "\x1b[8^", k(K::ctrlEnd)},
    {"rxvt", "\x1b[5^", k(K::unbound)},
    {"rxvt", "\x1bOd", k(K::ctrlLeft)},
    {"rxvt", "\x1bOc", k(K::ctrlRight)},
    {"rxvt", "\x1bOa", k(K::unbound)},
    {"rxvt", "\x1b[d", k(K::left)},         // Shift-Left
    {"rxvt", "\x1b[2$", k(K::ins)},         // Shift-Ins
    {"rxvt", "\x1b[11^", k(K::unbound)},    // Ctrl-F1
    {"rxvt", "\x1b\x1b[D", k(K::unbound)},  // Alt-Left
    // Alt keys
    {"alt", "\x1bx", k(K::unbound)},
    {"alt",
     "\x1b"
     "7",
     k(K::unbound)},
    {"alt", "\x1b\x7f", k(K::unbound)},
    {"alt", "\x1b\xc3\xa9", k(K::unbound)},  // Alt with a UTF-8 letter: one key
    {"alt", "\x1b[", k(K::unbound)},
    {"alt", "\x1bO", k(K::unbound)},
    {"alt", "\x1b\x1b", k(K::unbound)},
    // single bytes
    {"any", "\x1b", k(K::esc)},
    {"any", "\x7f", k(K::backspace)},
    {"any", "\x08", k(K::backspace)},
    {"any", "\x09", k(K::tab)},
    {"any", "\x0d", k(K::enter)},
    {"any", "\x0a", k(K::ctrlEnter)},
    {"any", "\x03", k(K::breakKey)},
    {"any", std::string(1, '\0'), k(K::unbound)},  // Ctrl-2
    {"any", "\x1e", k(K::unbound)},                // Ctrl-^
    {"any", "\x1f", k(K::unbound)},                // Ctrl-_
    {"any", "\x07", k(K::unbound)},
    {"any", "\x0c", k(K::unbound)},
    {"any", "\x02", k(K::ctrlLeft)},
    {"any", "\x06", k(K::ctrlRight)},
    {"any", "\x0b", k(K::home)},
    {"any", "\x0e", k(K::end)},
    {"any", "\x05", k(K::ctrlEnd)},
    {"any", "\x15", k(K::esc)},
    {"any", "\x12", k(K::ins)},
    {"any", "\x14", k(K::toggleFunctionKeys)},
    {"any", "\x1c", k(K::right)},
    {"any", "\x1d", k(K::left)},
    {"any", "\x01", ch('\x01')},
    {"any", "\x1a", ch('\x1a')},
    {"any", "\x11", ch('\x11')},
    {"any", "~", ch('~')},
    {"any", "\xff", ch('\xff')},
};

INSTANTIATE_TEST_SUITE_P(Terminals, SingleKeySequence, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<SequenceCase>& info) {
                           return sequenceName(info.param);
                         });

// Typed characters come in UTF-8, the encoding the screen is written in:
// one that code page 437 has is that one byte, one it lacks is refused with
// the bell; bytes that do not start valid UTF-8 are code page 437 bytes
// themselves.
TEST(KeyDecoder, Utf8CharactersBecomeCodePage437Bytes) {
  struct Row {
    const char* what;
    std::vector<std::string> bursts;
    std::vector<Key> keys;
  } rows[] = {
      {"e acute", {"\xc3\xa9"}, {ch('\x82')}},
      {"box line", {"\xe2\x94\x82"}, {ch('\xb3')}},
      {"no-break space", {"\xc2\xa0"}, {ch('\xff')}},
      {"house", {"\xe2\x8c\x82"}, {ch('\x7f')}},
      {"smiling face, a placeable control", {"\xe2\x98\xba"}, {ch('\x01')}},
      {"eighth note: the glyph of CR, never Enter", {"\xe2\x99\xaa"}, {k(K::unbound)}},
      {"euro sign: not in the code page", {"\xe2\x82\xac"}, {k(K::unbound)}},
      {"four bytes: not in the code page", {"\xf0\x9f\x98\x80"}, {k(K::unbound)}},
      {"a mixed paste",
       {"a\xc3\xa9\xe2\x82\xac"
        "b\xc3\xbc"},
       {ch('a'), ch('\x82'), k(K::unbound), ch('b'), ch('\x81')}},
      {"a pause after the lead byte", {"\xc3", "\xa9"}, {ch('\xc3'), ch('\xa9')}},
      {"a lone continuation byte", {"\x82"}, {ch('\x82')}},
      {"a lead byte and a letter", {"\xc3x"}, {ch('\xc3'), ch('x')}},
      {"cut short before a control", {"\xe2\x82\r"}, {ch('\xe2'), ch('\x82'), k(K::enter)}},
      {"overlong", {"\xc0\xaf"}, {ch('\xc0'), ch('\xaf')}},
      {"overlong three bytes", {"\xe0\x80\xaf"}, {ch('\xe0'), ch('\x80'), ch('\xaf')}},
      {"surrogate", {"\xed\xa0\x80"}, {ch('\xed'), ch('\xa0'), ch('\x80')}},
      {"past the last code point",
       {"\xf4\x90\x80\x80"},
       {ch('\xf4'), ch('\x90'), ch('\x80'), ch('\x80')}},
      {"never a lead byte", {"\xff\xfe"}, {ch('\xff'), ch('\xfe')}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(decode(row.bursts), row.keys) << row.what;
  }
}

// A lead byte with nothing after it is the byte itself once the wait after
// it is over, as a lone ESC is the Esc key.
TEST(KeyDecoder, ALeadByteAloneIsTakenAfterTheWait) {
  KeyDecoder decoder;
  decoder.feed(0xC3);
  EXPECT_TRUE(decoder.midSequence());
  EXPECT_FALSE(decoder.hasKey());
  decoder.timeOut();
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), ch('\xc3'));
  EXPECT_FALSE(decoder.midSequence());
}

TEST(KeyDecoder, LoneEscThenKeysAfterAPause) {
  // Esc, a pause, then x: Esc and x, not Alt-x.
  EXPECT_EQ(decode(std::vector<std::string>{"\x1b", "x"}), (std::vector<Key>{k(K::esc), ch('x')}));
  EXPECT_EQ(decode(std::vector<std::string>{"\x1b", "\x1b[D"}),
            (std::vector<Key>{k(K::esc), k(K::left)}));
}

TEST(KeyDecoder, SequencesInABurstStayApart) {
  EXPECT_EQ(
      decode("a\x1b[D\x1b[2~b\x1bOP\x1b[3~"),
      (std::vector<Key>{ch('a'), k(K::left), k(K::ins), ch('b'), k(K::functionKey), k(K::del)}));
}

TEST(KeyDecoder, BrokenSequenceIsOneKeyAndTheByteStartsAfresh) {
  // A control byte or a character inside a sequence ends it.
  EXPECT_EQ(decode("\x1b[12\rx"), (std::vector<Key>{k(K::unbound), k(K::enter), ch('x')}));
  EXPECT_EQ(decode("\x1b[1;\x1b[C"), (std::vector<Key>{k(K::unbound), k(K::right)}));
  EXPECT_EQ(decode("\x1b[\xc3\xa9"), (std::vector<Key>{k(K::unbound), ch('\x82')}));
  // A sequence cut short by the timeout.
  EXPECT_EQ(decode(std::vector<std::string>{"\x1b[1;5", "y"}),
            (std::vector<Key>{k(K::unbound), ch('y')}));
}

TEST(KeyDecoder, OverlongSequenceIsOneKeyWithBoundedState) {
  std::string hostile = "\x1b[" + std::string(100000, '1') + "D" + "z";
  EXPECT_EQ(decode(hostile), (std::vector<Key>{k(K::unbound), ch('z')}));
  // The same parameters, cut to the kept length, would have been a key:
  // the overlong one is still refused.
  std::string overlong = "\x1b[" + std::string(KeyDecoder::kMaxSequence - 1, '0') + "1;5D";
  EXPECT_EQ(decode(overlong), (std::vector<Key>{k(K::unbound)}));
  std::string fits = "\x1b[" + std::string(KeyDecoder::kMaxSequence - 3, '0') + "1;5D";
  EXPECT_EQ(decode(fits), (std::vector<Key>{k(K::ctrlLeft)}));
}

TEST(KeyDecoder, MidSequenceTellsTheCallerToWaitBriefly) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.midSequence());
  decoder.feed(0x1b);
  EXPECT_TRUE(decoder.midSequence());
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed('[');
  decoder.feed('3');
  EXPECT_TRUE(decoder.midSequence());
  decoder.feed('~');
  EXPECT_FALSE(decoder.midSequence());
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), k(K::del));
}

TEST(KeyDecoder, ResetForgetsKeysAndPartialSequence) {
  KeyDecoder decoder;
  decoder.feed('a');
  decoder.feed(0x1b);
  decoder.feed('[');
  decoder.reset();
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_FALSE(decoder.midSequence());
  decoder.feed('D');  // not a Left: the sequence was dropped
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), ch('D'));
}

}  // namespace
}  // namespace archset
