"""PKZIP.EXE and PKUNZIP.EXE under wine, run by wine's cmd.exe from batch
files that hold the very lines a backup and a restore issue; their archives
checked against Info-ZIP's zip and unzip, Python's zipfile and doscmd's
PKZIP and PKUNZIP, both ways. Drive A: of one test is a small tmpfs (as
root).

ARCHIVERS_BINARY_DIR: the Windows build (PKZIP.EXE, PKUNZIP.EXE in
archivers/, the wine prefix made in wine/); ARCHSET_DOSCMD: doscmd of a
Unix build."""

import filecmp
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

BINARY_DIR = os.environ["ARCHIVERS_BINARY_DIR"]
EXE_DIR = os.path.join(BINARY_DIR, "archivers")
DOSCMD = os.environ.get("ARCHSET_DOSCMD", "")


def wine_program(name):
    for candidate in (shutil.which(name), shutil.which(name + "64"), f"/usr/lib/wine/{name}64",
                      f"/usr/lib/wine/{name}"):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise AssertionError(f"no {name}: install wine64")


WINE = wine_program("wine")
WINESERVER = wine_program("wineserver")
# A prefix of this suite's own: its drives and its server are no other
# suite's, so that suites under wine may run side by side.
ENV = dict(os.environ, WINEPREFIX=os.path.join(BINARY_DIR, "wine-archivers"), WINEDEBUG="-all",
           WINEDLLOVERRIDES="mscoree,mshtml=")
ENV.pop("DISPLAY", None)

# Compressible, holding every byte value, larger than what is compressed in
# memory, and one that does not compress.
BINARY = bytes(range(256)) * 64 + bytes(range(255, -1, -1)) * 64
TEXT = b"".join(b"Message line %d\r\n" % i for i in range(60000))
BOARD_DIR = "R&D BBS"  # cmd.exe takes `&` in quotes as data
BOARD = {
    "MSGS": {"GENERAL.MSG": TEXT, "EMAIL.MSG": b"mail\r\n", "EMPTY.MSG": b"",
             "NOISE.BIN": os.urandom(70000), "SP ACE.DAT": BINARY},
    "DATA": {"USERS.DAT": BINARY * 3, "CONFIG.RG": b"[board]\r\n"},
}


def setUpModule():
    if not os.path.exists(os.path.join(ENV["WINEPREFIX"], "system.reg")):
        subprocess.run([WINE, "wineboot", "-i"], env=ENV, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # One server for the whole suite (one already running stays): each run
    # then starts at once.
    subprocess.run([WINESERVER, "-p"], env=ENV, stderr=subprocess.DEVNULL)
    # The first run starts wine's own background programs, which would
    # hold on to a pipe they inherit.
    subprocess.run([WINE, "cmd", "/C", "EXIT"], env=ENV, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_wine(args, stdin):
    """Runs a wine command: its exit status and its output. The output goes
    through a file, so that the run ends with the program whatever wine
    leaves behind."""
    with tempfile.TemporaryFile() as out:
        result = subprocess.run([WINE, *args], env=ENV, input=stdin, stdout=out,
                                stderr=subprocess.STDOUT, timeout=120)
        out.seek(0)
        return result.returncode, out.read().decode("utf-8", "replace")


def tearDownModule():
    subprocess.run([WINESERVER, "-k"], env=ENV)
    subprocess.run([WINESERVER, "-w"], env=ENV)


class WineArchivers(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="wine-archivers-")
        self.addCleanup(shutil.rmtree, self.scratch)
        # Drives A: (the backup) and E: (the board) of the prefix.
        self.drive = {}
        for letter in "ae":
            path = os.path.join(self.scratch, "drive-" + letter)
            os.mkdir(path)
            link = os.path.join(ENV["WINEPREFIX"], "dosdevices", letter + ":")
            if os.path.lexists(link):
                os.remove(link)
            os.symlink(path, link)
            self.addCleanup(os.remove, link)
            self.drive[letter] = path
        for folder, files in BOARD.items():
            os.makedirs(self.e(BOARD_DIR, folder))
            for name, content in files.items():
                with open(self.e(BOARD_DIR, folder, name), "wb") as f:
                    f.write(content)

    def e(self, *names):
        return os.path.join(self.drive["e"], *names)

    def a(self, *names):
        return os.path.join(self.drive["a"], *names)

    def batch(self, *lines, stdin=b""):
        """Runs the lines through wine's cmd.exe, with the archivers on the
        PATH, as a batch file: cmd.exe reads each line as archset sends it."""
        script = os.path.join(self.scratch, "RUN.BAT")
        exe_dir = "Z:" + EXE_DIR.replace("/", "\\")
        with open(script, "wb") as f:
            f.write(("@ECHO OFF\r\nPATH " + exe_dir + ";%PATH%\r\n" + "\r\n".join(lines) +
                     "\r\n").encode())
        return run_wine(["cmd", "/C", "Z:" + script.replace("/", "\\")], stdin)[1]

    def run_exe(self, name, *args, stdin=b""):
        return run_wine([os.path.join(EXE_DIR, name), *args], stdin)

    def assertSameTree(self, left, right):
        compared = filecmp.dircmp(left, right)
        self.assertEqual((compared.left_only, compared.right_only), ([], []))
        for name in compared.common_files:
            with open(os.path.join(left, name), "rb") as a, open(os.path.join(right, name),
                                                                    "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        for name in compared.common_dirs:
            self.assertSameTree(os.path.join(left, name), os.path.join(right, name))

    def backup(self):
        """The lines of a backup as archset issues them: each value quoted."""
        return self.batch("DEL \"A:\\*.ZIP\"",
                          "PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\" \"E:\\R&D BBS\\MSGS\\*.*\"",
                          "PKZIP.EXE -EX \"A:\\BBSDATA.ZIP\" \"E:\\R&D BBS\\DATA\\*.*\"")

    def test_backup_and_restore_through_cmd(self):
        with open(self.a("OLD.ZIP"), "wb") as f:
            f.write(b"an old archive")
        out = self.backup()
        self.assertIn("  Adding: GENERAL.MSG", out)
        self.assertEqual(sorted(os.listdir(self.a())), ["BBSDATA.ZIP", "BBSMSG.ZIP"])
        for archive in os.listdir(self.a()):
            test = subprocess.run(["unzip", "-tq", self.a(archive)], capture_output=True)
            self.assertEqual(test.returncode, 0, test.stdout)
            with zipfile.ZipFile(self.a(archive)) as z:
                self.assertIsNone(z.testzip())
        # The restore, from the backup drive, into folders it makes; one
        # target in quotes with a backslash before the closing one.
        out = self.batch("A:", "CD \\", "MD \"E:\\NEW\"", "MD \"E:\\NEW\\MSGS\"",
                         "MD \"E:\\NEW\\DATA\"", "PKUNZIP.EXE \"BBSMSG.ZIP\" \"E:\\NEW\\MSGS\\\"",
                         "PKUNZIP.EXE \"BBSDATA.ZIP\" \"E:\\NEW\\DATA\"")
        self.assertIn("  Extracting: SP ACE.DAT", out)
        self.assertSameTree(self.e(BOARD_DIR), self.e("NEW"))
        # Dates come back with the files (DOS keeps even seconds).
        for name in BOARD["MSGS"]:
            self.assertLessEqual(abs(os.path.getmtime(self.e(BOARD_DIR, "MSGS", name)) -
                                     os.path.getmtime(self.e("NEW", "MSGS", name))), 2, name)

    def test_info_zip_archives_restore_through_pkunzip(self):
        for method in ("-9", "-0"):
            archive = self.a("IZ%s.ZIP" % method[1])
            subprocess.run(["zip", "-q", "-j", method, archive] +
                           [self.e(BOARD_DIR, "MSGS", n) for n in BOARD["MSGS"]], check=True)
            os.makedirs(self.e("OUT" + method[1]))
            self.batch("PKUNZIP.EXE A:\\IZ%s.ZIP E:\\OUT%s" % (method[1], method[1]))
            self.assertSameTree(self.e(BOARD_DIR, "MSGS"), self.e("OUT" + method[1]))

    def test_archives_restore_both_ways_with_unzip_and_doscmd(self):
        self.backup()
        unzipped = os.path.join(self.scratch, "unzipped")
        subprocess.run(["unzip", "-q", "-d", unzipped, self.a("BBSMSG.ZIP")], check=True)
        self.assertSameTree(self.e(BOARD_DIR, "MSGS"), unzipped)

        self.assertTrue(DOSCMD and os.access(DOSCMD, os.X_OK),
                        "ARCHSET_DOSCMD must name doscmd of a Unix build")
        restored = os.path.join(self.scratch, "restored")
        os.mkdir(restored)
        env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDRIVE_")}
        env.update(DOSDRIVE_A=self.a(), DOSDRIVE_C=restored)
        result = subprocess.run([DOSCMD, "/C", "PKUNZIP.EXE A:\\BBSMSG.ZIP C:\\"], env=env,
                                cwd=restored, capture_output=True, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertSameTree(self.e(BOARD_DIR, "MSGS"), restored)

        # And the other way: doscmd's PKZIP, then PKUNZIP.EXE.
        env.update(DOSDRIVE_C=self.e(BOARD_DIR, "MSGS"))
        result = subprocess.run([DOSCMD, "/C", "PKZIP.EXE -EX \"A:\\UNIX.ZIP\" \"C:\\*.*\""],
                                env=env, cwd=self.a(), capture_output=True,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stdout)
        os.mkdir(self.e("FROMUNIX"))
        self.batch("PKUNZIP.EXE \"A:\\UNIX.ZIP\" \"E:\\FROMUNIX\"")
        self.assertSameTree(self.e(BOARD_DIR, "MSGS"), self.e("FROMUNIX"))

    def test_hostile_and_damaged_archives_change_nothing(self):
        os.mkdir(self.e("T"))
        with open(self.e("T", "KEEP.TXT"), "wb") as f:
            f.write(b"kept")
        cases = {
            "UP.ZIP": [("A.TXT", b"a"), ("..\\..\\EVIL.TXT", b"x")],
            "DEV.ZIP": [("A.TXT", b"a"), ("sub/COM1.txt", b"x")],
            "STREAM.ZIP": [("A.TXT:evil", b"x")],
            "ABS.ZIP": [("/EVIL.TXT", b"x")],
        }
        for name, entries in cases.items():
            with zipfile.ZipFile(self.a(name), "w") as z:
                for entry, content in entries:
                    z.writestr(entry, content)
        good = self.a("GOOD.ZIP")
        with zipfile.ZipFile(good, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("A.TXT", b"first " * 100)
            z.writestr("B.TXT", b"second " * 100)
        with zipfile.ZipFile(good) as z:
            second = z.infolist()[1].header_offset + 30 + len("B.TXT") + 5
        with open(good, "rb") as f:
            damaged = bytearray(f.read())
        damaged[second] ^= 0xFF
        with open(self.a("BAD.ZIP"), "wb") as f:
            f.write(damaged)
        for name in list(cases) + ["BAD.ZIP"]:
            status, out = self.run_exe("PKUNZIP.EXE", "A:\\" + name, "E:\\T")
            self.assertEqual(status, 5, out)
            self.assertIn(name + " not extracted", out)
            self.assertEqual(sorted(os.listdir(self.e("T"))), ["KEEP.TXT"], name)
        self.assertFalse(os.path.exists(self.e("EVIL.TXT")))
        self.assertFalse(os.path.exists(self.drive["a"] + "/EVIL.TXT"))

    def test_replace_question_only_for_files_that_were_there(self):
        self.backup()
        os.mkdir(self.e("T"))
        with open(self.e("T", "email.msg"), "wb") as f:
            f.write(b"old mail")
        status, out = self.run_exe("PKUNZIP.EXE", "A:\\BBSMSG.ZIP", "E:\\T", stdin=b"n\n")
        self.assertEqual(status, 0, out)
        self.assertEqual(out.count("replace "), 1, out)
        self.assertIn("replace email.msg? [y]es, [n]o, [A]ll, [N]one: ", out)
        with open(self.e("T", "email.msg"), "rb") as f:
            self.assertEqual(f.read(), b"old mail")
        status, out = self.run_exe("PKUNZIP.EXE", "A:\\BBSMSG.ZIP", "E:\\T", stdin=b"A\n")
        with open(self.e("T", "email.msg"), "rb") as f:
            self.assertEqual(f.read(), BOARD["MSGS"]["EMAIL.MSG"])
        self.assertEqual(sorted(os.listdir(self.e("T"))),
                         sorted(n for n in BOARD["MSGS"] if n != "EMAIL.MSG") + ["email.msg"])

    def test_an_archive_is_replaced_only_by_a_complete_one(self):
        # Drive A: is a small disk that holds the first archive and not the
        # second.
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", self.a()], check=True)
        self.addCleanup(subprocess.run, ["umount", self.a()])
        self.batch("PKZIP.EXE -EX \"A:\\BBSDATA.ZIP\" \"E:\\R&D BBS\\DATA\\*.*\"")
        with open(self.a("BBSDATA.ZIP"), "rb") as f:
            before = f.read()
        with open(self.e(BOARD_DIR, "DATA", "NOISE.BIN"), "wb") as f:
            f.write(os.urandom(300000))
        status, out = self.run_exe("PKZIP.EXE", "-EX", "A:\\BBSDATA.ZIP", "E:\\R&D BBS\\DATA\\*.*")
        self.assertEqual(status, 4, out)
        self.assertIn("Insufficient disk space - BBSDATA.ZIP not made", out)
        with open(self.a("BBSDATA.ZIP"), "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(os.listdir(self.a()), ["BBSDATA.ZIP"])
        # The same for an extraction: nothing of it lands.
        status, out = self.run_exe("PKZIP.EXE", "-EX", "E:\\BIG.ZIP", "E:\\R&D BBS\\DATA\\*.*")
        self.assertEqual(status, 0, out)
        os.remove(self.a("BBSDATA.ZIP"))
        status, out = self.run_exe("PKUNZIP.EXE", "E:\\BIG.ZIP", "A:\\")
        self.assertEqual(status, 4, out)
        self.assertIn("Insufficient disk space - BIG.ZIP not extracted", out)
        self.assertEqual(os.listdir(self.a()), [])

if __name__ == "__main__":
    unittest.main()
