/*
 * Holds the ZIP reader to three yardsticks: archives built field by field, archives that zip and
 * Python write, and what Info-ZIP and Python list for the same bytes. Entries are laid out into an
 * archive string, sometimes patched at known offsets, then readArchive gives back the directory's
 * problem, the entries, their contents and the extraction result for the test to compare. The
 * Scratch tests also save archives in a working directory and run command-line tools there, so
 * zip, unzip and python3 must be present; the plain ZipReader tests run no tools.
 */
#include "zip/zip_reader.h"

#include <chrono>
#include <functional>

#include "zip/entry_name.h"

#include "zip/zip_fixture_for_test.h"

namespace zip {
namespace {

using Problem = ZipDirectory::Problem;

// What the reader makes of an archive: every entry listed and unpacked
// to these contents; or the directory refused as damaged; or an entry's
// data found damaged when it is unpacked.
enum class Verdict { listed, damaged, dataDamaged };

// One row of the table. The verdict decides which other fields count: files, pythonReads, mode and
// nameRefused are looked at only for a listed archive, so the damaged rows leave them empty or at
// their defaults.
struct Hostile {
  std::string what;
  std::string bytes;
  Verdict verdict;
  Contents files;           // listed: what the entries unpack to
  // False only for the two rows with a wrong directory size: Python works out how far the archive
  // is shifted from that recorded size, so a wrong one makes it look for the directory in the
  // wrong place.
  bool pythonReads = true;  // Python's zipfile lists it (Info-ZIP lists all that is listed)
  // nullopt leaves the mode unchecked; it does not say that the entry has none.
  std::optional<std::uint32_t> mode = std::nullopt;  // listed: the first entry's mode
  bool nameRefused = false;  // listed: every entry's name is refused as a target
};

// Takes the bytes by value, so one well-formed archive can serve as the base of many rows, each
// with its own single change.
std::string changed(std::string bytes, const std::function<void(std::string&)>& change) {
  change(bytes);
  return bytes;
}

// Overwrites four bytes with the little-endian value. The length stays the same, so offsets taken
// before the patch still hold after it, and several patches can follow one another.
void put32At(std::string& bytes, std::size_t at, std::uint32_t value) {
  std::string le;
  put32(le, value);
  bytes.replace(at, 4, le);
}

// The eight-byte form, for the offsets in ZIP64 records.
void put64At(std::string& bytes, std::size_t at, std::uint64_t value) {
  std::string le;
  put64(le, value);
  bytes.replace(at, 8, le);
}

// The record that follows an entry's data: CRC, packed size, unpacked size, in that order, 12
// bytes or 16 with the optional signature. The CRC is a parameter of its own so that a row can
// state a wrong one while the sizes stay true.
std::string descriptor(const RawEntry& e, bool signature, std::uint32_t crc) {
  std::string d;
  if (signature) put32(d, kDataDescriptorSignature);
  put32(d, crc);
  put32(d, static_cast<std::uint32_t>(e.data.size()));
  put32(d, static_cast<std::uint32_t>(e.size));
  return d;
}

// An archive of "USERS.DAT" whose stored data holds a whole archive of
// "keep.txt" with ZIP64 end records, and whose central record's comment
// ends in a ZIP64 locator that points at them: the locator is not the
// archive's, and a reader that follows it lists what is not there.
std::string plantedLocator() {
  // Where the stored payload will lie in the outer archive: after the fixed local header and the
  // nine bytes of "USERS.DAT". As the payload is stored and not deflated, its records can be found
  // there byte for byte.
  const std::size_t dataAt = kLocalHeaderSize + 9;
  RawArchive planted = layOut({storedEntry("keep.txt", "planted")}, RawOptions{true, ""});
  // Cuts off the classic end record but keeps the ZIP64 ones. The planted offsets were counted
  // from the start of the inner archive, so both are moved by dataAt: the entry's local offset (42
  // into its central record) and the directory's start (48 into the ZIP64 end record). A reader
  // that followed the locator would then find a directory that holds together.
  std::string payload = planted.bytes.substr(0, planted.end);
  put32At(payload, planted.centrals[0] + 42, static_cast<std::uint32_t>(dataAt));
  put64At(payload, planted.zip64End + 48, planted.centralStart + dataAt);
  std::string locator;
  put32(locator, kZip64Locator);
  put32(locator, 0);
  // An absolute offset in the outer archive, to the ZIP64 end record inside the payload.
  put64(locator, dataAt + planted.zip64End);
  put32(locator, 1);
  RawEntry users = storedEntry("USERS.DAT", payload);
  // The comment is the last field of a central record, and this is the only entry, so the
  // locator's bytes end up right before the classic end record, where a real locator would stand.
  users.comment = locator;
  return layOut({users}).bytes;
}

// Builds the table from two sound archives. `good` has one deflated entry and is mostly patched by
// offset; `plain` has a stored and a deflated entry, whose RawEntry values can also be changed
// before they are laid out again. Changing a RawEntry alters what is written consistently, while a
// patch makes one field disagree with the rest.
std::vector<Hostile> hostileArchives() {
  const std::string users = text(300);
  const std::string good = writeArchive({{"USERS.DAT", users}});
  // The rows below patch fields relative to these marks. In a central record the method is at 10,
  // the CRC at 16, the packed size at 20, the unpacked size at 24 and the local offset at 42; in
  // the end record the two counts are at 8 and 10, the directory size at 12 and its offset at 16.
  // Fields are little-endian, so end + 19 is the offset's highest byte, and 0x7f there puts it
  // near two billion.
  const std::size_t central = good.find(std::string("PK\x01\x02", 4));
  const std::size_t end = good.find(std::string("PK\x05\x06", 4));
  const std::size_t data = kLocalHeaderSize + 9;
  const Contents usersOnly = {{"USERS.DAT", users}};

  const RawEntry a = storedEntry("A.TXT", "first file\r\n");
  const RawEntry b = deflatedEntry("B.TXT", text(50));
  const Contents ab = {{"A.TXT", "first file\r\n"}, {"B.TXT", text(50)}};
  const RawArchive plain = layOut({a, b});
  const std::string prefix = "MZ" + incompressible(1198, 9);

  std::vector<Hostile> cases = {
      {"as written", good, Verdict::listed, usersOnly},
      {"laid out by hand", plain.bytes, Verdict::listed, ab},

      // Bytes around the archive, as other readers allow them.
      {"XMODEM padding to a 128-byte block",
       good + std::string(128 - good.size() % 128, '\x1a'), Verdict::listed, usersOnly},
      {"16 bytes of junk after the end record", good + incompressible(16, 4), Verdict::listed,
       usersOnly},
      {"a self-extractor before the archive", prefix + plain.bytes, Verdict::listed, ab},
      {"a self-extractor before a ZIP64 archive",
       prefix + layOut({a, b}, RawOptions{true, ""}).bytes, Verdict::listed, ab},
      {"a self-extractor, offsets counted from it",
       [&] {
         // Here the offsets count from the start of the file and not of the archive, so the reader
         // must find that nothing is shifted, although bytes stand before the first local record.
         RawEntry movedA = a, movedB = b;
         movedA.offset = prefix.size() + plain.locals[0];
         movedB.offset = prefix.size() + plain.locals[1];
         std::string bytes = prefix + layOut({movedA, movedB}).bytes;
         // The directory's offset is six bytes from the end: an end record without a comment is 22
         // bytes long and holds that field at 16.
         put32At(bytes, bytes.size() - 6, static_cast<std::uint32_t>(prefix.size() + plain.centralStart));
         return bytes;
       }(),
       Verdict::listed, ab},
      {"ZIP64 end records, the classic fields all ones", layOut({a, b}, RawOptions{true, ""}).bytes,
       Verdict::listed, ab},
      {"a comment", layOut({a, b}, RawOptions{false, "a board backup"}).bytes, Verdict::listed,
       ab},
      {"directory size recorded too large",
       changed(plain.bytes, [&](std::string& s) { s[plain.end + 12] += 7; }), Verdict::listed, ab,
       false},
      {"directory size recorded too small",
       changed(plain.bytes, [&](std::string& s) { s[plain.end + 12] -= 30; }), Verdict::listed,
       ab, false},
      {"a ZIP64 locator planted in a comment, pointing into an entry", plantedLocator(),
       Verdict::listed, {}},
      {"data descriptors that agree, with and without signature",
       [&] {
         // Both entries flag a descriptor, but only the first has the signature, so the reader
         // must tell 16 bytes from 12 by what they hold.
         RawEntry da = a, db = b;
         da.flags = db.flags = kDataDescriptor;
         da.afterData = descriptor(da, true, da.crc);
         db.afterData = descriptor(db, false, db.crc);
         return layOut({da, db}).bytes;
       }(),
       Verdict::listed, ab},

      // What the entries say of themselves.
      {"a set-user-id, world-writable mode",
       [&] {
         RawEntry e = a;
         // The upper byte of madeBy, 3, names a Unix host, and the upper half of the attributes is
         // then the file's mode: 0104777 is a regular file (0100000), set-user-id (04000) and
         // 0777. Only 0777 may come back.
         e.madeBy = 0x0314;
         e.externalAttributes = 0104777u << 16;
         return layOut({e}).bytes;
       }(),
       Verdict::listed, {{"A.TXT", "first file\r\n"}}, true, 0777},
      {"a set-group-id, sticky, read-only mode",
       [&] {
         RawEntry e = a;
         e.madeBy = 0x0314;
         // 0103444 is 0100000 for a regular file, 02000 for set-group-id, 01000 for sticky and
         // 0444, which alone is kept.
         e.externalAttributes = 0103444u << 16;
         return layOut({e}).bytes;
       }(),
       Verdict::listed, {{"A.TXT", "first file\r\n"}}, true, 0444},
      {"a 304-byte name", layOut({storedEntry(std::string(304, 'n'), "long")}).bytes,
       Verdict::listed, {{std::string(304, 'n'), "long"}}, true, std::nullopt, true},
      {"a name that leaves the target",
       layOut({storedEntry("../../etc/x", "up"), storedEntry("C:\\x", "drive")}).bytes,
       Verdict::listed, {{"../../etc/x", "up"}, {"C:\\x", "drive"}}, true, std::nullopt, true},
      {"a name flagged UTF-8 that is not",
       [&] {
         RawEntry e = storedEntry("\xff\xfe.txt", "x");
         e.flags = kUtf8Name;
         return layOut({e}).bytes;
       }(),
       Verdict::damaged, {}},

      // The directory and the end records.
      {"empty", "", Verdict::damaged, {}},
      {"not a ZIP", std::string(300, 'x'), Verdict::damaged, {}},
      {"cut before the end record", good.substr(0, end + 10), Verdict::damaged, {}},
      {"cut in the data", changed(good, [&](std::string& s) { s.erase(data, 20); }),
       Verdict::damaged, {}},
      {"central offset past the end", changed(good, [&](std::string& s) { s[end + 19] = '\x7f'; }),
       Verdict::damaged, {}},
      {"more entries than the directory holds",
       changed(good, [&](std::string& s) { s[end + 8] = s[end + 10] = '\x05'; }), Verdict::damaged,
       {}},
      {"central signature", changed(good, [&](std::string& s) { s[central] = 'Q'; }),
       Verdict::damaged, {}},
      {"counts that defer to a ZIP64 record not before its locator",
       changed(layOut({a, b}, RawOptions{true, ""}).bytes,
               [&](std::string& s) { s.insert(s.size() - kEndOfCentralSize - kZip64LocatorSize, 4, ' '); }),
       Verdict::damaged, {}},
      {"a ZIP64 record whose count differs from the classic one",
       changed(layOut({a, b}, RawOptions{true, ""}).bytes,
               [&](std::string& s) {
                 // Both counts were all ones, which defers to the ZIP64 record. Setting them to 1,
                 // low byte and high byte, makes the classic record speak for itself, and it
                 // contradicts the two entries of the ZIP64 one.
                 const std::size_t at = s.size() - kEndOfCentralSize;
                 s[at + 8] = s[at + 10] = 1;
                 s[at + 9] = s[at + 11] = 0;
               }),
       Verdict::damaged, {}},

      // Records that overlap or lie outside the data.
      {"200 entries naming one local record",
       layOut(std::vector<RawEntry>(200, [&] {
                RawEntry e = storedEntry("ZEROS", std::string(16, '\0'));
                // Points every one of the 200 central records at the same first local record. Each
                // pair agrees in name, CRC and sizes, so only the check for shared bytes can
                // refuse the archive.
                e.offset = 0;
                return e;
              }()))
           .bytes,
       Verdict::damaged, {}},
      {"an entry inside another's stored data",
       [&] {
         // Up to centralStart the inner archive is just B's local record, header and data, which
         // becomes the stored data of OUTER.
         RawArchive inner = layOut({b});
         RawEntry outer = storedEntry("OUTER", inner.bytes.substr(0, inner.centralStart));
         RawEntry quoted = b;
         // The outer header plus the five letters of "OUTER": the offset at which the quoted copy
         // of B's header begins. That header matches its central record, so again only the overlap
         // gives it away.
         quoted.offset = kLocalHeaderSize + 5;
         return layOut({outer, quoted}).bytes;
       }(),
       Verdict::damaged, {}},
      {"a local record after the directory",
       changed(plain.bytes,
               [&](std::string& s) { put32At(s, plain.centrals[1] + 42, static_cast<std::uint32_t>(plain.end)); }),
       Verdict::damaged, {}},
      {"compressed size past the directory",
       changed(good, [&](std::string& s) { s[central + 21] = '\x7f'; }), Verdict::damaged, {}},

      // The local header against the central record.
      {"local signature", changed(good, [](std::string& s) { s[0] = 'Q'; }), Verdict::damaged, {}},
      {"local name differs", changed(good, [](std::string& s) { s[kLocalHeaderSize] = 'X'; }),
       Verdict::damaged, {}},
      {"central CRC differs", changed(good, [&](std::string& s) { s[central + 16] ^= 1; }),
       Verdict::damaged, {}},
      {"central size larger", changed(good, [&](std::string& s) { s[central + 24] += 1; }),
       Verdict::damaged, {}},
      {"central size smaller", changed(good, [&](std::string& s) { s[central + 24] -= 1; }),
       Verdict::damaged, {}},
      {"central method stored, local deflated",
       changed(good, [&](std::string& s) { s[central + 10] = 0; }), Verdict::damaged, {}},
      {"local flags say UTF-8, central not",
       [&] {
         RawEntry e = a;
         // Changes the local header alone; the central record keeps the flags of `a`.
         e.localFlags = kUtf8Name;
         return layOut({e, b}).bytes;
       }(),
       Verdict::damaged, {}},
      {"local flags say encrypted, central not",
       [&] {
         RawEntry e = a;
         e.localFlags = kEncrypted;
         return layOut({e, b}).bytes;
       }(),
       Verdict::damaged, {}},
      {"local CRC differs, no data descriptor",
       [&] {
         RawEntry e = a;
         // One flipped bit in the local header. Without a descriptor flag the local CRC has to be
         // right, where a flagged entry could hold 0 there.
         e.localCrc = a.crc ^ 1;
         return layOut({e, b}).bytes;
       }(),
       Verdict::damaged, {}},
      {"data descriptor with a wrong CRC",
       [&] {
         RawEntry e = b;
         e.flags = kDataDescriptor;
         e.afterData = descriptor(e, true, e.crc ^ 0x100);
         return layOut({a, e}).bytes;
       }(),
       Verdict::damaged, {}},
      {"data descriptor flagged, none after the data",
       [&] {
         RawEntry e = a;
         // Flagged, but with nothing in afterData: B's local header follows the data directly, and
         // its bytes must not pass for a descriptor.
         e.flags = kDataDescriptor;
         return layOut({e, b}).bytes;
       }(),
       Verdict::damaged, {}},

      // The data itself.
      {"a byte of the data", changed(good, [&](std::string& s) { s[data + 5] ^= 0x55; }),
       Verdict::dataDamaged, {}},
      {"a declared size smaller than the data unpacks to",
       [&] {
         RawEntry e = deflatedEntry("BOMB", std::string(1 << 20, '\0'));
         // The CRC is made right for the first 1000 zeros, so a reader that simply stopped at the
         // declared size would find nothing wrong. Only noticing that the data goes on, up to a
         // mebibyte, tells it is damaged.
         e.size = 1000;
         e.crc = crc32Of(0, std::string(1000, '\0'));
         return layOut({e}).bytes;
       }(),
       Verdict::dataDamaged, {}},
      {"a declared size larger than the data unpacks to",
       [&] {
         RawEntry e = b;
         // Local header and central record agree on the wrong size, so the directory passes and
         // the missing byte shows only when the data is unpacked.
         e.size += 1;
         return layOut({e}).bytes;
       }(),
       Verdict::dataDamaged, {}},
      {"stored, sizes differ",
       [&] {
         RawEntry e = a;
         // 12 bytes of stored data declared to be 13. The directory is still listed, and it is
         // extraction that finds the damage.
         e.size += 1;
         return layOut({e}).bytes;
       }(),
       Verdict::dataDamaged, {}},
  };
  // The planted archive's own entry, as it is: its data.
  for (Hostile& c : cases) {
    // Finds the row by its bytes, as the payload exists only inside plantedLocator. The expected
    // contents are cut out of the archive itself, from the same offset as dataAt there and as long
    // as the entry says. With no entry listed, at(0) throws and the test fails before a row is
    // tried.
    if (c.bytes != plantedLocator()) continue;
    MemoryInput in(c.bytes);
    const std::uint64_t size = readDirectory(in).entries.at(0).size;
    c.files = {{"USERS.DAT", c.bytes.substr(kLocalHeaderSize + 9, size)}};
  }
  return cases;
}

// The hostile archives of every kind, in one table. What is listed is
// what Info-ZIP and Python's zipfile list too, and no entry gives more
// bytes than it declares.
TEST_F(Scratch, ReadsHostileArchivesAsTheReferenceToolsDoOrRefusesThem) {
  // When set, names an existing directory into which every row's archive is also written, for use
  // outside this test.
  const char* corpus = std::getenv("ZIP_READER_CORPUS_OUT");
  for (const Hostile& c : hostileArchives()) {
    SCOPED_TRACE(c.what);
    if (corpus) {
      std::string name;
      // Makes a file name of the row's description: letters and digits in lower case, each run of
      // other characters one underscore. "local CRC differs, no data descriptor" becomes
      // hostile_local_crc_differs_no_data_descriptor.
      for (char ch : c.what) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
          name += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        } else if (!name.ends_with('_')) {
          name += '_';
        }
      }
      if (name.ends_with('_')) name.pop_back();
      std::ofstream(std::string(corpus) + "/hostile_" + name, std::ios::binary) << c.bytes;
    }
    ReadBack back = readArchive(c.bytes);
    // Asked for every verdict: damaged data too may give no byte beyond the declared size.
    EXPECT_FALSE(back.pastDeclared);
    switch (c.verdict) {
      case Verdict::listed: {
        // An ASSERT leaves the whole test, so the rows after this one are not run; the EXPECTs
        // below let the table go on.
        ASSERT_EQ(back.problem, Problem::none);
        EXPECT_EQ(back.result, ExtractResult::done) << back.failed;
        EXPECT_EQ(back.files, c.files);
        if (c.mode) {
          EXPECT_EQ(back.entries.at(0).unixMode(), c.mode);
        }
        // A name that must not be written to is still listed and unpacked; refusing it is left to
        // targetOf. One flag per row is enough because the entries of a row are all refused or all
        // accepted.
        for (const ZipEntry& entry : back.entries)
          EXPECT_EQ(targetOf(entry.utf8Name()).kind == EntryTarget::Kind::refused, c.nameRefused);
        std::string names;
        for (const ZipEntry& entry : back.entries)
          names += entry.name + "\n";
        save("T.ZIP", c.bytes);
        EXPECT_EQ(output("unzip -Z1 T.ZIP"), names);
        if (c.pythonReads) {
          EXPECT_EQ(output("python3 -c 'import zipfile; "
                           "print(\"\".join(n + \"\\n\" for n in "
                           "zipfile.ZipFile(\"T.ZIP\").namelist()), end=\"\")'"),
                    names);
        }
        break;
      }
      case Verdict::damaged:
        EXPECT_EQ(back.problem, Problem::damaged);
        EXPECT_TRUE(back.entries.empty());
        break;
      case Verdict::dataDamaged:
        EXPECT_EQ(back.problem, Problem::none);
        EXPECT_EQ(back.result, ExtractResult::damaged);
        break;
    }
  }
}

// The field's size counts a version byte, the four-byte CRC and the name: 13 for the eight bytes
// of "\xC3\xA4hnlich". The CRC is taken of the raw name the field was written for, so passing
// another name in forName gives a field the reader has to ignore.
std::string unicodePathField(std::string_view forName, std::string_view utf8) {
  std::string field;
  put16(field, kUnicodePathExtra);
  put16(field, static_cast<std::uint16_t>(5 + utf8.size()));
  field += '\x01';
  put32(field, crc32Of(0, forName));
  field += utf8;
  return field;
}

// The names Python's zipfile lists, in UTF-8, one a line.
constexpr const char* kPythonNames =
    "python3 -c 'import zipfile,sys; "
    "sys.stdout.buffer.write(b\"\".join(n.encode() + b\"\\n\" for n in "
    "zipfile.ZipFile(\"T.ZIP\").namelist()))'";

// Without the UTF-8 flag a name is code page 437 when a DOS or Windows
// host wrote it, as Python's zipfile reads it, and bytes as they were when
// a Unix host did, as Info-ZIP's unzip restores them; an Info-ZIP Unicode
// Path field for that very name gives its UTF-8 name. Under the flag a
// name that is not UTF-8 is damage (Python refuses such an archive too).
TEST_F(Scratch, ReadsNamesAsPythonsZipfileDoes) {
  constexpr std::uint16_t kDos = 0x0014, kNtfs = 0x0a14, kUnix = 0x0314;
  struct Case {
    std::string raw;
    std::uint16_t madeBy, flags;
    std::string extra;
    std::optional<std::string> utf8;  // nullopt: damaged
    bool pythonAgrees = true;         // Python before 3.12 knows no Unicode Path field
  };
  // Some literals are split after an escape because \x takes in all hex digits that follow:
  // "\x80A" would be a single character. The byte 0xE4 shows the choice of rule: with a Unix host
  // it stays as it is, with NTFS it is code page 437 and becomes a Greek sigma, and with a
  // matching field it is the a-umlaut the field gives.
  const Case cases[] = {
      {"USERS.DAT", kDos, 0, "", "USERS.DAT"},
      {"\x80"
       "A.TXT",
       kDos, 0, "",
       "\xC3\x87"
       "A.TXT"},
      {"\x82"
       "B.TXT",
       kNtfs, 0, "",
       "\xC3\xA9"
       "B.TXT"},
      {"\xC9\xCD\xBB\xE1\xFF", kDos, 0, "", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xC3\x9F\xC2\xA0"},
      {"caf\xC3\xA9.txt", kUnix, 0, "", "caf\xC3\xA9.txt", false},
      {"\xC3\xA9t\xC3\xA9", kDos, kUtf8Name, "", "\xC3\xA9t\xC3\xA9"},
      {"\xC3\xA9t\xC3\xA9", kUnix, kUtf8Name, "", "\xC3\xA9t\xC3\xA9"},
      // Latin-1 bytes, and the UTF-8 name for them; ignored when for another name.
      {"\xE4hnlich", kUnix, 0, unicodePathField("\xE4hnlich", "\xC3\xA4hnlich"), "\xC3\xA4hnlich",
       false},
      {"\xE4hnlich", kUnix, 0, unicodePathField("other", "\xC3\xA4hnlich"), "\xE4hnlich", false},
      {"\xE4hnlich", kNtfs, 0, unicodePathField("other", "\xC3\xA4hnlich"), "\xCE\xA3hnlich"},
      {"\xE4hnlich", kUnix, 0, unicodePathField("\xE4hnlich", "\xFF"), std::nullopt, false},
      {"\xFF.txt", kUnix, kUtf8Name, "", std::nullopt},
      {"\xC0\xAF.txt", kDos, kUtf8Name, "", std::nullopt},      // an overlong '/'
      {"\xED\xA0\x80.txt", kDos, kUtf8Name, "", std::nullopt},  // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    RawEntry entry = storedEntry(c.raw, "x");
    entry.madeBy = c.madeBy;
    // emplace returns the value it has stored, so the local header and the central record get the
    // same flags. If they differed, the archive would be damaged for that reason and the name
    // never judged.
    entry.flags = entry.localFlags.emplace(c.flags);
    entry.centralExtra = c.extra;
    const std::string archive = layOut({entry}).bytes;
    ReadBack back = readArchive(archive);
    save("T.ZIP", archive);
    if (!c.utf8) {
      EXPECT_EQ(back.problem, ZipDirectory::Problem::damaged);
      if (c.pythonAgrees) {
        // Python stops with an error instead of listing, so its output is empty.
        EXPECT_EQ(output(kPythonNames), "");
      }
      continue;
    }
    ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].utf8Name(), *c.utf8);
    // Contents are kept under the raw name from the archive, not under its UTF-8 form.
    EXPECT_EQ(back.files, (Contents{{c.raw, "x"}}));
    if (c.pythonAgrees) {
      EXPECT_EQ(output(kPythonNames), *c.utf8 + "\n");
    }
  }

  // Info-ZIP's zip on Unix writes names as bytes, unflagged: UTF-8 ones
  // and a board's code page 437 ones alike; its unzip restores them so.
  const std::string boardName = "M\x8eRZ.TXT";  // MÄRZ.TXT, as DOS wrote it
  // Each file holds its own name, which lets the loop at the end compare name and contents in one
  // step. c_str() is needed because the elements of a braced list in a range-for must have one
  // type.
  for (const std::string name :
       {"caf\xC3\xA9.txt", "\xC3\x84rger \xE2\x82\xAC.txt", boardName.c_str()})
    save("in/" + name, name);
  ASSERT_EQ(run("cd in && zip -qX ../UNIX.ZIP *"), 0);
  ASSERT_EQ(run("mkdir out && cd out && unzip -q ../UNIX.ZIP"), 0);
  ReadBack back = readArchive(load("UNIX.ZIP"));
  ASSERT_EQ(back.entries.size(), 3u);
  // The load succeeds only if unzip has created a file under the very bytes that utf8Name gives.
  for (const ZipEntry& entry : back.entries)
    EXPECT_EQ(load("out/" + entry.utf8Name()), entry.utf8Name());
}

// What the writer cannot flag as UTF-8 comes back as it went in, from the
// reader and from Info-ZIP's unzip, with the mode of a file.
TEST_F(Scratch, NamesThatAreNotUtf8RoundTripAsBytes) {
  const Files files = {
      {"M\x8eRZ.TXT", "march"}, {"caf\xE9.txt", "latin-1"}, {"\xC3\xA9t\xC3\xA9", "utf-8"}};
  const std::string archive = writeArchive(files);
  ReadBack back = readArchive(archive);
  ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
  std::map<std::string, std::string> named;
  // Joins the two views of an entry: the name a caller sees and the contents, which are looked up
  // by the raw name.
  for (const ZipEntry& entry : back.entries)
    named[entry.utf8Name()] = back.files[entry.name];
  EXPECT_EQ(named, asMap(files));
  save("T.ZIP", archive);
  ASSERT_EQ(run("mkdir out && cd out && unzip -q ../T.ZIP"), 0);
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(load("out/" + name), bytes) << name;
    // Mode 0644, read and write for the owner and read for the others.
    EXPECT_EQ(std::filesystem::status(dir_ / "out" / name).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read)
        << name;
  }
}

// The size counts the flags byte and the times, so one time gives 5 and two give 9. Bit 0 of the
// flags announces the modification time, which comes first, and bit 1 the access time. Nothing
// here makes flags and times agree, so a row can promise a time that is cut short.
std::string timeField(std::uint8_t flags, std::string_view times) {
  std::string field;
  put16(field, kTimeExtra);
  put16(field, static_cast<std::uint16_t>(1 + times.size()));
  field += static_cast<char>(flags);
  field += times;
  return field;
}

// The 32 bytes are four reserved ones, a tag and a length of two each, and 24 for three times in
// units of 100 ns. The modification time comes first; the other two lie one and two units after
// it.
std::string ntfsField(std::uint64_t changed) {
  std::string field;
  put16(field, kNtfsExtra);
  put16(field, 32);
  put32(field, 0);
  put16(field, 1);
  put16(field, 24);
  put64(field, changed);
  put64(field, changed + 1);
  put64(field, changed + 2);
  return field;
}

// A time as the UT field stores it, four bytes, low byte first.
std::string seconds(std::uint32_t utc) {
  std::string le;
  put32(le, utc);
  return le;
}

TEST(ZipReader, TakesExactTimesFromTheUtAndNtfsFields) {
  constexpr std::uint32_t kUtc = 1784118897;  // 2026-07-15 12:34:57
  // NTFS counts from 1601, which is 11644473600 seconds before 1970, in ten-millionths of a
  // second. The extra 1234567 units are about 0.12 s, which must be dropped to give kUtc.
  constexpr std::uint64_t kNtfs = (kUtc + 11644473600ull) * 10000000 + 1234567;
  struct Case {
    const char* what;
    std::string central, local;
    std::optional<std::int64_t> utc;
  };
  // The rows fix an order of precedence: UT wins over NTFS even when it stands second, and the
  // central record over the local header. A field that is cut short or lacks the modification time
  // gives no time, but no damage either. 0xfffffffe must come back as a positive number, and would
  // be -2 if read as signed.
  const Case cases[] = {
      {"none", "", "", std::nullopt},
      {"UT in the central record", timeField(1, seconds(kUtc)), "", kUtc},
      {"UT with access time, in the local header only", "",
       timeField(3, seconds(kUtc) + seconds(kUtc + 50)), kUtc},
      {"UT without a change time", timeField(2, seconds(kUtc)), "", std::nullopt},
      {"UT cut short", timeField(1, "\x01\x02"), "", std::nullopt},
      {"NTFS", ntfsField(kNtfs), "", kUtc},
      {"NTFS in the local header", "", ntfsField(kNtfs), kUtc},
      {"UT before NTFS", ntfsField(kNtfs + 10000000ull * 60) + timeField(1, seconds(kUtc)), "",
       kUtc},
      {"central before local", timeField(1, seconds(kUtc)), timeField(1, seconds(kUtc + 2)), kUtc},
      {"after 2038", timeField(1, seconds(0xfffffffe)), "", 0xfffffffe},
  };
  for (const Case& c : cases) {
    RawEntry entry = storedEntry("A.TXT", "x");
    entry.centralExtra = c.central;
    entry.localExtra = c.local;
    ReadBack back = readArchive(layOut({entry}).bytes);
    ASSERT_EQ(back.problem, ZipDirectory::Problem::none) << c.what;
    EXPECT_EQ(back.entries.at(0).utcTime, c.utc) << c.what;
  }
}

TEST(ZipReader, GivesModesWithoutSetIdBitsAndTheReadOnlyAttribute) {
  constexpr std::uint16_t kDos = 0x0014, kNtfs = 0x0a14, kUnix = 0x0314, kMac = 0x1314;
  struct Case {
    std::uint16_t madeBy;
    std::uint32_t attributes;
    std::optional<std::uint32_t> mode;
    bool readOnly;
  };
  // The mode exists only for a Unix or Mac host with something in the upper half of the
  // attributes, and is cut to its last nine bits: 0106755 gives 0755, and the directory 041777
  // gives 0777. Read-only follows from either the DOS attribute's lowest bit or a mode without the
  // owner's write bit, so 0200 is writable and 0400 is not.
  const Case cases[] = {
      {kUnix, 0100644u << 16, 0644, false},
      {kUnix, 0104777u << 16, 0777, false},
      {kUnix, 0106755u << 16, 0755, false},
      {kUnix, 041777u << 16, 0777, false},
      {kUnix, (0100444u << 16) | 1, 0444, true},
      {kUnix, 0100444u << 16, 0444, true},  // no DOS attribute: the mode says
      {kUnix, 0100400u << 16, 0400, true},
      {kUnix, 0100200u << 16, 0200, false},
      {kMac, 0100640u << 16, 0640, false},
      {kUnix, 0, std::nullopt, false},
      {kDos, 0x20, std::nullopt, false},
      {kDos, 0x21, std::nullopt, true},
      {kNtfs, 0x01, std::nullopt, true},
      {kNtfs, 0100444u << 16, std::nullopt, false},  // not a Unix host's mode
  };
  for (const Case& c : cases) {
    ZipEntry entry;
    entry.madeBy = c.madeBy;
    entry.externalAttributes = c.attributes;
    EXPECT_EQ(entry.unixMode(), c.mode) << std::oct << c.attributes;
    EXPECT_EQ(entry.isReadOnly(), c.readOnly) << std::oct << c.attributes;
  }
}

// Info-ZIP's zip writes the exact time (a UT field) unless told -X;
// Python's zipfile writes none. The DOS words are what Python reads.
TEST_F(Scratch, ReadsTheTimesInfoZipAndPythonWrite) {
  constexpr std::int64_t kUtc = 1784118897;
  save("in/SUMMER.TXT", "summer");
  save("in/WINTER.TXT", "winter");
  // The second file is 200 days and one second short of that older than the first, which puts one
  // in summer time and the other in winter time.
  ASSERT_EQ(
      run("touch -d @" + std::to_string(kUtc) + " in/SUMMER.TXT && touch -d @" +
          std::to_string(kUtc - 200 * 86400 + 1) + " in/WINTER.TXT && chmod 444 in/WINTER.TXT"),
      0);
  // TZ applies to the first zip only. The DOS words in extras.zip are then wall-clock times of
  // that zone, two hours ahead of UTC in summer and one in winter, so a reader that took them for
  // UTC would miss the expected utcTime.
  ASSERT_EQ(run("cd in && TZ=CET-1CEST,M3.5.0,M10.5.0/3 zip -q ../extras.zip *.TXT && "
                "zip -qX ../plain.zip *.TXT"),
            0);
  ASSERT_EQ(run("python3 -c 'import zipfile\n"
                "with zipfile.ZipFile(\"python.zip\", \"w\") as z:\n"
                "    for n in [\"SUMMER.TXT\", \"WINTER.TXT\"]: z.write(\"in/\" + n, n)'"),
            0);
  for (const char* name : {"extras.zip", "plain.zip", "python.zip"}) {
    SCOPED_TRACE(name);
    ReadBack back = readArchive(load(name));
    ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
    std::string ours;
    for (const ZipEntry& entry : back.entries) {
      // Unpacks the DOS words: the date holds years since 1980, month and day in 7, 4 and 5 bits,
      // the time holds hours, minutes and half the seconds in 5, 6 and 5. The date 23791 is 46 *
      // 512 + 7 * 32 + 15, or 2026 7 15. An odd second cannot be stored, which is why these are
      // compared with Python's reading and not with kUtc.
      ours += entry.name + " " + std::to_string(1980 + (entry.date >> 9)) + " " +
              std::to_string((entry.date >> 5) & 15) + " " + std::to_string(entry.date & 31) + " " +
              std::to_string(entry.time >> 11) + " " + std::to_string((entry.time >> 5) & 63) +
              " " + std::to_string((entry.time & 31) * 2) + "\n";
      const bool winter = entry.name == "WINTER.TXT";
      EXPECT_EQ(entry.isReadOnly(), winter);
      if (std::string(name) == "extras.zip") {
        EXPECT_EQ(entry.utcTime, winter ? kUtc - 200 * 86400 + 1 : kUtc);
      } else {
        EXPECT_EQ(entry.utcTime, std::nullopt);
      }
    }
    save("T.ZIP", load(name));
    EXPECT_EQ(ours, output("python3 -c 'import zipfile\n"
                           "for i in zipfile.ZipFile(\"T.ZIP\").infolist():"
                           " print(i.filename, *i.date_time)'"));
  }
}

// Random files of random names, contents, times and modes, archived by
// Info-ZIP's zip (with its extra fields or -X, stored or deflated, with
// ZIP64 records, to a pipe) and by Python's zipfile: the reader lists the
// names Python lists, unpacks every file to its bytes, and takes the
// exact time and the mode where the archive keeps them.
TEST_F(Scratch, ReadsWhatInfoZipAndPythonWriteOfRandomFiles) {
  const std::string names[] = {"USERS.DAT", "caf\xC3\xA9.txt", "\xC3\x84rger \xE2\x82\xAC",
                               "sp ace",    "x.y.z",           "MSG00001.MSG",
                               "-rf",       "a'b\"c"};
  const char* infoZip[] = {"zip -q", "zip -qX", "zip -q0", "zip -q9 -fz", "zip -qX -fz"};
  // A fixed seed, so a failing round can be run again with the same files.
  std::mt19937 random(5);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Clears what the last round left. Files in the directory would be archived again, and zip
    // adds to an archive that exists, so old entries would stay in T.ZIP.
    std::filesystem::remove_all(dir_ / "in");
    std::filesystem::remove(dir_ / "T.ZIP");
    std::filesystem::remove(dir_ / "P.ZIP");
    std::filesystem::create_directories(dir_ / "in");
    struct File {
      std::string bytes;
      std::int64_t utc;
      std::uint32_t mode;
    };
    std::map<std::string, File> files;
    for (const std::string& name : names) {
      if (random() % 3 == 0) continue;
      std::string bytes;
      switch (random() % 4) {
        case 0:
          bytes = "";
          break;
        case 1:
          bytes = text(random() % 4000);
          break;
        case 2:
          bytes = incompressible(random() % 70000, random());
          break;
        default:
          bytes = std::string(random() % 200000, 'A');
          break;
      }
      // From the second day of 1980, so that the local time stays within what DOS dates can hold
      // in any time zone, up to the end of signed 32-bit seconds.
      const std::int64_t utc = 315619200 + random() % (0x7fffffff - 315619200);
      const std::uint32_t mode = (random() % 2 ? 0644 : 0444) | (random() % 2 ? 04000 : 0);
      // The contents are written first: a later write would move the time set below, and a file of
      // mode 0444 may not open for writing.
      save("in/" + name, bytes);
      std::filesystem::last_write_time(dir_ / "in" / name,
                                       std::filesystem::file_time_type::clock::from_sys(
                                           std::chrono::sys_seconds(std::chrono::seconds(utc))));
      std::filesystem::permissions(dir_ / "in" / name, static_cast<std::filesystem::perms>(mode));
      files[name] = File{bytes, utc, mode};
    }
    if (files.empty()) continue;
    // Ten rounds use each of the five command lines twice; rounds 1, 4 and 7 write to standard
    // output.
    const std::string zip = infoZip[round % 5];
    const bool piped = round % 3 == 1;
    // The ./ keeps the file named -rf from being read as an option. The names in the archive come
    // without it, as the lookup in `files` below requires.
    ASSERT_EQ(run("cd in && " + zip + (piped ? " - ./* > ../T.ZIP" : " ../T.ZIP ./*")), 0) << zip;
    ASSERT_EQ(run("python3 -c 'import zipfile, os, random\n"
                  "random.seed(" +
                  std::to_string(round) +
                  ")\n"
                  "with zipfile.ZipFile(\"P.ZIP\", \"w\") as z:\n"
                  "    for n in sorted(os.listdir(\"in\")):\n"
                  "        z.write(\"in/\" + n, n, random.choice([zipfile.ZIP_STORED,"
                  " zipfile.ZIP_DEFLATED]))'"),
              0);
    for (const char* archive : {"T.ZIP", "P.ZIP"}) {
      SCOPED_TRACE(archive + (" " + zip));
      const bool fromZip = std::string(archive) == "T.ZIP";
      ReadBack back = readArchive(load(archive));
      ASSERT_EQ(back.problem, ZipDirectory::Problem::none);
      ASSERT_EQ(back.result, ExtractResult::done) << back.failed;
      std::string listed;
      Contents contents, expected;
      for (const ZipEntry& entry : back.entries) {
        listed += entry.utf8Name() + "\n";
        ASSERT_TRUE(files.count(entry.name)) << entry.name;
        const File& file = files.at(entry.name);
        contents[entry.name] = back.files[entry.name];
        expected[entry.name] = file.bytes;
        // Only zip without -X records the exact time, so the others must give nullopt and not a
        // time guessed from the DOS words. The mode is kept outside the extra fields and is
        // expected from every archive.
        const bool exact = fromZip && zip.find('X') == std::string::npos;
        EXPECT_EQ(entry.utcTime, exact ? std::optional<std::int64_t>(file.utc) : std::nullopt)
            << entry.name;
        EXPECT_EQ(entry.unixMode(), file.mode & 0777) << entry.name;
        EXPECT_EQ(entry.isReadOnly(), (file.mode & 0200) == 0) << entry.name;
      }
      // Both maps are filled from the listed entries, so a file the reader left out would not show
      // here but in the comparison of names that follows.
      EXPECT_TRUE(contents == expected);
      // Names as the reference of each maker lists them: Info-ZIP's own
      // unzip keeps a Unix host's unflagged bytes, Python flags its UTF-8.
      save("L.ZIP", load(archive));
      EXPECT_EQ(
          listed,
          fromZip
              ? output("unzip -Z1 L.ZIP")
              : output("python3 -c 'import zipfile,sys; sys.stdout.buffer.write(b\"\".join("
                       "n.encode() + b\"\\n\" for n in zipfile.ZipFile(\"L.ZIP\").namelist()))'"));
    }
  }
}

TEST(ZipReader, KnowsWhatItCannotExtract) {
  ZipEntry entry;
  entry.method = kDeflated;
  EXPECT_TRUE(isSupported(entry));
  // Each encryption flag must be enough by itself, with a method that was accepted a moment ago.
  entry.flags = kEncrypted;
  EXPECT_FALSE(isSupported(entry));
  entry.flags = kStrongEncryption;
  EXPECT_FALSE(isSupported(entry));
  // Clears the flags so that only the method can be the reason for the refusal.
  entry.flags = 0;
  entry.method = 12;  // bzip2
  EXPECT_FALSE(isSupported(entry));
}

}  // namespace
}  // namespace zip
