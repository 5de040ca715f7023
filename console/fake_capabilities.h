/*
 * Answers terminal capability queries from three in-memory tables, so a test can start from a
 * ready-made terminal and then add or remove single entries. The factories build on one another:
 * the richer terminals copy a simpler one and replace what differs, and an entry that is not
 * replaced carries through. A change to a base factory therefore reaches those derived from it.
 * Each call returns its own object, so edits in one test do not leak into another.
 */
#pragma once

// Terminfo entries written out for tests of what is drawn: the
// capabilities of a few well-known terminals, as their entries give them
// once filled in, without the system's library.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/terminal_capabilities.h"

namespace archset {

class FakeCapabilities final : public TerminalCapabilities {
 public:
  using Filled = std::function<std::string(int, int)>;

  bool known() const override { return known_; }
  // An absent name gives nullopt, which differs from an entry set to an empty string. Fixed
  // entries ignore p1 and p2.
  std::optional<std::string> string(const char* name, int p1, int p2) const override {
    auto found = strings.find(name);
    if (found == strings.end()) return std::nullopt;
    return found->second(p1, p2);
  }
  std::optional<int> number(const char* name) const override {
    auto found = numbers.find(name);
    if (found == numbers.end()) return std::nullopt;
    return found->second;
  }
  bool flag(const char* name) const override { return flags.count(name) != 0; }

  FakeCapabilities& set(const std::string& name, std::string value) {
    strings[name] = [value](int, int) { return value; };
    return *this;
  }
  FakeCapabilities& set(const std::string& name, Filled filled) {
    strings[name] = std::move(filled);
    return *this;
  }
  // Erases the name from all three tables, whichever holds it; an absent name changes nothing.
  FakeCapabilities& without(const std::string& name) {
    strings.erase(name);
    numbers.erase(name);
    flags.erase(name);
    return *this;
  }

  // xterm-256color: sixteen colours, Ss, u7, a region, bce.
  static FakeCapabilities xterm256() {
    FakeCapabilities c = vt220();
    // Assignment replaces the whole inherited set, so am and xenl have to be repeated here.
    c.flags = {"am", "bce", "xenl"};
    c.numbers["colors"] = 256;
    // Undoes the ESC D that vt220 put in place of the newline.
    c.set("ind", "\n");
    c.set("clear", "\x1b[H\x1b[2J");
    c.set("cnorm", "\x1b[?12l\x1b[?25h");
    c.set("cvvis", "\x1b[?12;25h");
    c.set("sgr0", "\x1b(B\x1b[m");
    c.set("Se", "\x1b[2 q");
    c.set("Ss", [](int n, int) { return "\x1b[" + std::to_string(n) + " q"; });
    // Colours 0 to 7 give 30 to 37 and 8 to 15 give 90 to 97: 14 becomes 90 + 14 - 8 = 96.
    c.set("setaf",
          [](int n, int) { return "\x1b[" + std::to_string(n < 8 ? 30 + n : 90 + n - 8) + "m"; });
    c.set("setab",
          [](int n, int) { return "\x1b[" + std::to_string(n < 8 ? 40 + n : 100 + n - 8) + "m"; });
    return c;
  }
  // linux: eight colours, the shapes by cvvis and cnorm, no Ss.
  static FakeCapabilities linuxConsole() {
    FakeCapabilities c = vt220();
    c.flags = {"am", "bce", "xenl"};
    c.numbers["colors"] = 8;
    c.set("ind", "\n");
    c.set("civis", "\x1b[?25l\x1b[?1c");
    c.set("cnorm", "\x1b[?25h\x1b[?0c");
    c.set("cvvis", "\x1b[?25h\x1b[?8c");
    c.set("sgr0", "\x1b[m\x0f");
    // The number is appended as a digit, so 6 gives 36; n must stay below the 8 colours declared
    // above.
    c.set("setaf", [](int n, int) { return "\x1b[3" + std::to_string(n) + "m"; });
    c.set("setab", [](int n, int) { return "\x1b[4" + std::to_string(n) + "m"; });
    return c;
  }
  // vt220: no colour, civis and cnorm, a region, u7.
  static FakeCapabilities vt220() {
    FakeCapabilities c = vt100();
    c.set("civis", "\x1b[?25l");
    c.set("cnorm", "\x1b[?25h");
    c.set("ech", [](int n, int) { return "\x1b[" + std::to_string(n) + "X"; });
    // Split in two because D is a hex digit and would otherwise be read as part of the \x1b
    // escape.
    c.set("ind",
          "\x1b"
          "D");
    c.set("sgr0", "\x1b[m\x1b(B");
    return c;
  }
  // vt100: no colour, no cursor hiding, a region, u7.
  static FakeCapabilities vt100() {
    FakeCapabilities c;
    c.flags = {"am", "xenl"};
    c.set("bel", "\a");
    c.set("bold", "\x1b[1m");
    c.set("clear", "\x1b[H\x1b[J");
    c.set("cr", "\r");
    // Parameters count from 0, the sequence from 1: (0, 23) gives ESC [ 1;24r.
    c.set("csr", [](int top, int bottom) {
      return "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
    });
    c.set("cub1", "\b");
    c.set("cud1", "\n");
    c.set("cuf1", "\x1b[C");
    c.set("cup", [](int line, int column) {
      return "\x1b[" + std::to_string(line + 1) + ";" + std::to_string(column + 1) + "H";
    });
    c.set("el", "\x1b[K");
    c.set("ind", "\n");
    c.set("sgr0", "\x1b[m\x0f");
    c.set("u7", "\x1b[6n");
    return c;
  }
  // dumb: no addressing at all.
  static FakeCapabilities dumb() {
    // Starts empty instead of from vt100, so cup, clear and el are answered with nullopt.
    FakeCapabilities c;
    c.flags = {"am"};
    c.set("bel", "\a");
    c.set("cr", "\r");
    c.set("cud1", "\n");
    c.set("ind", "\n");
    return c;
  }

  std::map<std::string, Filled> strings;
  std::map<std::string, int> numbers;
  std::set<std::string> flags;

 private:
  bool known_ = true;
};

}  // namespace archset
