/*
 * Runs targetOf over two tables: names paired with the kind and last name expected, and names that
 * must be refused. Each check prints the entry it failed on, so a new case needs no more than a
 * new row.
 */
#include "zip/entry_name.h"

#include <gtest/gtest.h>

namespace zip {
namespace {

using Kind = EntryTarget::Kind;

TEST(EntryName, KeepsTheLastNameOfSafeEntries) {
  struct Case {
    std::string entry;
    Kind kind;
    std::string name;
  };
  // COM10, LPT and NULL.TXT each miss a device name by a character, so they stay plain files. The
  // folder of 300 bytes before a last name of 255 shows that the length limit counts the last name
  // alone.
  const Case cases[] = {
      {"USERS.DAT", Kind::file, "USERS.DAT"},
      {"data/USERS.DAT", Kind::file, "USERS.DAT"},
      {"a\\b\\c.txt", Kind::file, "c.txt"},
      {"./x", Kind::file, "x"},
      {"...x", Kind::file, "...x"},
      {"CONFIG.SYS", Kind::file, "CONFIG.SYS"},
      {"COM10", Kind::file, "COM10"},
      {"LPT", Kind::file, "LPT"},
      {"NULL.TXT", Kind::file, "NULL.TXT"},
      {"sp ace.dat", Kind::file, "sp ace.dat"},
      {"caf\xC3\xA9.txt", Kind::file, "caf\xC3\xA9.txt"},
      {"long/" + std::string(300, 'd') + "/" + std::string(255, 'n'), Kind::file,
       std::string(255, 'n')},
      {"msgs/", Kind::folder, ""},
      {"msgs\\old\\", Kind::folder, ""},
  };
  for (const Case& c : cases) {
    EntryTarget target = targetOf(c.entry);
    EXPECT_EQ(target.kind, c.kind) << c.entry;
    EXPECT_EQ(target.name, c.name) << c.entry;
  }
}

TEST(EntryName, RefusesNamesThatLeaveTheTargetOrNameNoFile) {
  // The 256-byte name is one past the limit. "\xC2\xB9" is a superscript one in UTF-8, which
  // Windows also takes as a port's digit. The last entry needs its length of 3, or the string
  // would end at the zero byte and be the harmless "a".
  const std::string hostile[] = {
      "",
      std::string(256, 'n'),
      "d/" + std::string(304, 'n'),
      "/etc/passwd",
      "\\WINDOWS\\x",
      "\\\\?\\C:\\x",
      "..",
      "../x",
      "a/../../x",
      "a\\..\\x",
      "../",
      "C:x",
      "C:\\x",
      "D:/x",
      "x:stream",
      "x::$DATA",
      "CON",
      "con.txt",
      "NUL",
      "Aux.Dat",
      "PRN",
      "COM1",
      "com9.log",
      "LPT1",
      "lpt3.x.y",
      "COM0",
      "CON .txt",
      "COM\xC2\xB9",
      "CONIN$",
      "conout$",
      "d/NUL",
      "trail.",
      "trail ",
      "a/trail. ",
      "x\ny",
      "tab\tname",
      "a<b",
      "a>b",
      "a|b",
      "a\"b",
      "a?b",
      "a*b",
      std::string("a\0b", 3),
  };
  for (const std::string& name : hostile) {
    EXPECT_EQ(targetOf(name).kind, Kind::refused) << name;
  }
}

}  // namespace
}  // namespace zip
