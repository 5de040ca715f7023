/*
 * Checks which entry a look-up returns when several names differ in case only, first for an index
 * built in one go, then for one that grows by add. The kinds serve as marks: they tell an entry
 * from its twin in another case, and a replaced entry from the old one.
 */
#include "doscmd/folder_index.h"

#include <gtest/gtest.h>

namespace doscmd {
namespace {

using archset::HostEntry;
using archset::HostKind;

TEST(FolderIndex, FindsTheExactNameFirstThenTheFirstInAnyCase) {
  // TWO comes after Two and takes its place as the first in byte order; two then sorts behind TWO.
  // So tWO, which matches no entry exactly, gives TWO.
  FolderIndex index({{"general.msg", HostKind::file},
                     {"GENERAL.MSG", HostKind::folder},
                     {"Two", HostKind::file},
                     {"TWO", HostKind::file},
                     {"two", HostKind::other}});
  const std::pair<const char*, const char*> cases[] = {
      {"general.msg", "general.msg"},
      {"GENERAL.MSG", "GENERAL.MSG"},
      {"General.Msg", "GENERAL.MSG"},  // byte order: capitals first
      {"tWO", "TWO"},
      {"two", "two"},
  };
  for (const auto& [name, found] : cases) {
    const HostEntry* entry = index.find(name);
    ASSERT_TRUE(entry) << name;
    EXPECT_EQ(entry->name, found) << name;
  }
  EXPECT_EQ(index.find("GENERAL.MS"), nullptr);
  EXPECT_EQ(index.find("GENERAL.MSG")->kind, HostKind::folder);
}

TEST(FolderIndex, AnAddedEntryIsFoundInAnyCase) {
  FolderIndex index({});
  EXPECT_EQ(index.find("a.txt"), nullptr);
  index.add({"A.TXT", HostKind::file});
  ASSERT_TRUE(index.find("a.txt"));
  EXPECT_EQ(index.find("a.txt")->name, "A.TXT");
  index.add({"A.Txt", HostKind::file});  // later in byte order: A.TXT stays first
  EXPECT_EQ(index.find("a.txt")->name, "A.TXT");
  EXPECT_EQ(index.find("A.Txt")->name, "A.Txt");
  index.add({"A.TXT", HostKind::folder});  // the same name again: what it is now
  EXPECT_EQ(index.find("a.txt")->kind, HostKind::folder);
  index.add({"b.txt", HostKind::file});
  index.add({"B.TXT", HostKind::folder});  // before b.txt in byte order: found first now
  EXPECT_EQ(index.find("b.Txt")->name, "B.TXT");
  EXPECT_EQ(index.find("b.txt")->kind, HostKind::file);
  // By now b.txt has lost first place to B.TXT, so this replaces an entry held in others_; B.TXT
  // must keep its kind.
  index.add({"b.txt", HostKind::other});
  EXPECT_EQ(index.find("b.txt")->kind, HostKind::other);
  EXPECT_EQ(index.find("B.TXT")->kind, HostKind::folder);
}

}  // namespace
}  // namespace doscmd
