"""End-to-end tests of doscmd's PKUNZIP on the real file system, with
archives of its own PKZIP, Info-ZIP's zip and Python's zipfile: names come
back byte for byte or the archive is refused, names that differ in case
only, a replacement that fails at the move, an encrypted archive, an
archive made on DOS, and owners restored by root."""

import os
import subprocess
import sys
import struct
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# Names a board user can upload, as bytes: control bytes of both sets,
# raw and in UTF-8, terminal commands, a DOS board's CP437 name, a bidi
# override, and three names that stripped of control bytes are one.
HOSTILE_NAMES = [
    b"C1\x9bRAW",
    "C1\u009bUTF8".encode(),
    "OSC\u009d52;c;aGVsbG8=\u009c".encode(),
    b"CSI\x1b[31mX",
    b"M\x81LLER.DAT",
    "R\u202eTXT.EXE".encode(),
    b"ESC\x1bX",
    b"BEL\x07X",
    b"a\x01b",
    b"a\nb",
    b"ab",
]


def files_in(folder):
    """The regular files of a folder: name (bytes) -> content."""
    found = {}
    for entry in os.scandir(os.fsencode(folder)):
        if entry.is_file(follow_symlinks=False):
            with open(entry.path, "rb") as f:
                found[entry.name] = f.read()
    return found


class Restore(harness.ScratchDrives, unittest.TestCase):
    def setUp(self):
        self.make_doscmd_drives("floppy", "drive c")

    def dos(self, line, stdin=b"", status=0, cwd=None):
        """Runs `doscmd /C line`; checks its status, returns its output."""
        result = subprocess.run([self.doscmd, b"/C", line], cwd=cwd or self.drive_a,
                                env=self.env, input=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, status, (line, result.stdout, result.stderr))
        return result.stdout

    def source(self, names, folder="SRC"):
        """A folder of C: holding a file of each name, each its own content."""
        path = self.mkdir("drive c", folder)
        for i, name in enumerate(names):
            harness.write_file(os.path.join(os.fsencode(path), name), b"file %d " % i * 30)
        return path

    def assert_no_work(self, *folders):
        for folder in folders:
            for name in os.listdir(folder):
                self.assertFalse(name.startswith(".doscmd-"), name)

    def test_every_name_comes_back_byte_for_byte(self):
        source = self.source(HOSTILE_NAMES)
        self.dos(b'PKZIP -EX A:\\N.ZIP "C:\\SRC"\\*.*')
        target = self.mkdir("drive c", "OUT")
        for case in ("into an empty folder", "over the files"):
            with self.subTest(case):
                if case == "over the files":
                    for name in HOSTILE_NAMES:
                        harness.write_file(os.path.join(os.fsencode(target), name), b"old")
                self.dos(b'PKUNZIP N.ZIP C:\\OUT', stdin=b"A\n")
                self.assertEqual(files_in(target), files_in(source))
                self.assert_no_work(target, self.drive_c)

    def test_an_archive_with_a_name_that_cannot_come_back_is_refused_whole(self):
        # Info-ZIP's zip cannot store these; Python's zipfile can.
        import zipfile
        cases = [
            ("nul\0name", b"nul?name"),   # no file name holds a NUL
            ("x/..", b".."),              # no file may be named ..
            ("A/same", b"same"),          # two entries for one file,
        ]
        target = self.mkdir("drive c", "T")
        harness.write_file(os.path.join(target, "keep"), b"kept")
        for name, shown in cases:
            with self.subTest(name=name):
                with zipfile.ZipFile(self.a("BAD.ZIP"), "w") as archive:
                    archive.writestr("good.txt", b"good")
                    archive.writestr(name.replace("\0", "\x7f"), b"bad")
                    if name == "A/same":
                        archive.writestr("B/same", b"other")
                # zipfile ends a name at a NUL: the byte goes in afterwards.
                raw = harness.read_file(self.a("BAD.ZIP"))
                harness.write_file(self.a("BAD.ZIP"), raw.replace(b"nul\x7fname", b"nul\0name"))
                out = self.dos(b"PKUNZIP BAD.ZIP C:\\T", status=3)
                self.assertEqual(out, b"File creation error - " + shown + b"\r\n"
                                 b"File creation error - BAD.ZIP not extracted\r\n")
                self.assertEqual(files_in(target), {b"keep": b"kept"})
                self.assert_no_work(target, self.drive_c)

    def test_names_that_differ_in_case_only_come_back_as_themselves(self):
        names = [b"A.DAT", b"A.dat", b"a.dat"]
        source = self.source(names)
        self.dos(b'PKZIP -EX A:\\CASE.ZIP "C:\\SRC"\\*.*')
        empty = self.mkdir("drive c", "EMPTY")
        out = self.dos(b"PKUNZIP CASE.ZIP C:\\EMPTY")
        self.assertNotIn(b"replace", out)
        self.assertEqual(files_in(empty), files_in(source))
        # Over the files: one question for each, the files that were there.
        out = self.dos(b"PKUNZIP CASE.ZIP C:\\EMPTY", stdin=b"y\ny\ny\n")
        self.assertEqual(out.count(b"replace "), 3, out)
        for name in names:
            self.assertIn(b"replace " + name + b"?", out)
        self.assertEqual(files_in(empty), files_in(source))
        # Over one of them only: only it is asked about.
        one = self.mkdir("drive c", "ONE")
        harness.write_file(os.path.join(one, "a.dat"), b"old")
        out = self.dos(b"PKUNZIP CASE.ZIP C:\\ONE", stdin=b"y\n")
        self.assertEqual(out.count(b"replace "), 1, out)
        self.assertEqual(files_in(one), files_in(source))

    def test_a_replacement_that_fails_at_the_move_puts_everything_back(self):
        names = [b"A.MSG", b"B.MSG", b"C.MSG", b"NEW.MSG"]
        self.source(names)
        self.dos(b'PKZIP -EX A:\\M.ZIP "C:\\SRC"\\*.*')
        target = self.mkdir("drive c", "T")
        for name in names[:3]:
            harness.write_file(os.path.join(os.fsencode(target), name), b"old " + name)
        fixed = os.path.join(target, "B.MSG")
        probe = subprocess.run(["chattr", "+i", fixed], stderr=subprocess.PIPE)
        if probe.returncode != 0:
            self.skipTest("chattr +i is not supported here: " + probe.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["chattr", "-i", fixed])
        before = files_in(target)
        out = self.dos(b"PKUNZIP M.ZIP C:\\T", stdin=b"A\n", status=3)
        self.assertTrue(out.endswith(b"File creation error - B.MSG\r\n"
                                     b"File creation error - M.ZIP not extracted\r\n"), out)
        self.assertNotIn(b"Extracting", out)
        self.assertEqual(files_in(target), before)
        self.assert_no_work(target)

    def test_an_encrypted_archive_says_so_and_extracts_nothing(self):
        source = self.source([b"PLAIN.TXT", b"SECRET.TXT"])
        subprocess.run(["zip", "-q", "-j", self.a("E.ZIP"), os.path.join(source, "PLAIN.TXT")],
                       check=True)
        subprocess.run(["zip", "-q", "-j", "-P", "board", self.a("E.ZIP"),
                        os.path.join(source, "SECRET.TXT")], check=True)
        target = self.mkdir("drive c", "T")
        # A terminal of its own: unzip would ask for the password there.
        term = harness.Terminal([self.doscmd, "/C", "PKUNZIP E.ZIP C:\\T"], cwd=self.drive_a,
                                env=self.env)
        term.wait_for_text("SECRET.TXT is encrypted - E.ZIP not extracted")
        self.assertNotIn("password", "\n".join(term.lines()))
        # The pause after a failed archiver drops keys typed before it: the
        # key goes once it waits.
        term.wait_for_key_wait(what="the pause after a failed archiver")
        term.send(b" ")
        self.assertEqual(term.wait_exit(), 5)
        self.assertEqual(os.listdir(target), [])
        self.assert_no_work(target, self.drive_c)

    def test_an_archive_made_on_dos_comes_back_byte_for_byte(self):
        # Code page 437 names without the UTF-8 flag, a DOS host's archive:
        # the names come back in UTF-8, each DOS time as local time at its
        # own date, the read-only attribute as a mode without write bits.
        files = [("M\u00dcLLER.DAT", b"muller " * 300, (2025, 7, 15, 12, 34, 56), 0x20),
                 ("\u00c4RGER.TXT", b"", (2025, 1, 15, 8, 0, 0), 0x20),
                 ("CAF\u00c9.MSG", bytes(range(256)) * 20, (2024, 3, 31, 1, 30, 2), 0x21),
                 ("\u2591\u2592\u2593.ANS", b"\x1b[1;33m\xb0\xb1\xb2", (2024, 10, 27, 2, 30, 0),
                  0x20),
                 ("SUB\\\u00df.TXT", b"in a folder", (2023, 12, 31, 23, 59, 58), 0x20)]

        class DosInfo(zipfile.ZipInfo):
            def _encodeFilenameFlags(self):
                return self.filename.encode("cp437"), self.flag_bits

        with zipfile.ZipFile(self.a("DOS.ZIP"), "w", zipfile.ZIP_DEFLATED) as archive:
            for name, data, when, attributes in files:
                info = DosInfo(name, when)
                info.create_system = 0
                info.flag_bits = 0
                info.external_attr = attributes
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data)
        with zipfile.ZipFile(self.a("DOS.ZIP")) as archive:
            for info in archive.infolist():
                self.assertEqual((info.flag_bits & 0x800, info.create_system), (0, 0))
        central = harness.read_file(self.a("DOS.ZIP"))
        self.assertIn(b"M\x9aLLER.DAT", central)  # 0x9a: "\u00dc" in code page 437

        zone = "CET-1CEST,M3.5.0,M10.5.0/3"
        self.env = dict(self.env, TZ=zone)
        target = self.mkdir("drive c", "DOS")
        out = self.dos(b"PKUNZIP DOS.ZIP C:\\DOS")
        self.assertEqual(out.count(b"  Extracting: "), len(files), out)
        expected = {name.split("\\")[-1].encode(): data for name, data, _, _ in files}
        self.assertEqual(files_in(target), expected)
        for name, _, when, attributes in files:
            path = os.path.join(target, name.split("\\")[-1])
            st = os.lstat(path)
            local = subprocess.run(["date", "-d", "@%d" % st.st_mtime, "+%Y %m %d %H %M %S"],
                                   env={"TZ": zone}, capture_output=True, check=True)
            self.assertEqual(tuple(int(f) for f in local.stdout.split()), when, name)
            self.assertEqual(st.st_mode & 0o222 == 0, attributes & 1 == 1, name)
        self.assert_no_work(target, self.drive_c)

    @unittest.skipUnless(os.geteuid() == 0, "restoring owners needs root")
    def test_as_root_the_owners_come_back(self):
        source = self.source([b"NOBODY.DAT", b"ROOT.DAT"])
        os.chown(os.path.join(source, "NOBODY.DAT"), 65534, 65534)
        subprocess.run(["zip", "-q", "-j", self.a("INFOZIP.ZIP"), os.path.join(source, "NOBODY.DAT"),
                        os.path.join(source, "ROOT.DAT")], check=True)
        self.dos(b'PKZIP -EX A:\\PKZIP.ZIP "C:\\SRC"\\*.*')
        for archive in ("INFOZIP.ZIP", "PKZIP.ZIP"):
            for folder in ("EMPTY", "OVER"):
                with self.subTest(archive=archive, folder=folder):
                    if not holds_owners(self.a(archive)):
                        self.skipTest(archive + " holds no owners")
                    target = self.mkdir("drive c", archive[:-4] + folder)
                    if folder == "OVER":
                        harness.write_file(os.path.join(target, "NOBODY.DAT"), b"old")
                    self.dos(b"PKUNZIP " + archive.encode() + b" C:\\" +
                             os.path.basename(target).encode(), stdin=b"A\n")
                    nobody = os.lstat(os.path.join(target, "NOBODY.DAT"))
                    self.assertEqual((nobody.st_uid, nobody.st_gid), (65534, 65534))
                    root = os.lstat(os.path.join(target, "ROOT.DAT"))
                    self.assertEqual((root.st_uid, root.st_gid), (0, 0))


def holds_owners(path):
    """Whether every entry of the archive has Info-ZIP's owner field (ux)."""
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            extra, found = info.extra, False
            while len(extra) >= 4:
                kind, size = struct.unpack("<HH", extra[:4])
                found = found or kind == 0x7875
                extra = extra[4 + size:]
            if not found:
                return False
    return True


if __name__ == "__main__":
    harness.main()
