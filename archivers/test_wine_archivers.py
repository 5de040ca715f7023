"""PKZIP.EXE and PKUNZIP.EXE under wine, run by wine's cmd.exe from batch
files that hold the very lines a backup and a restore issue; their archives
checked against Info-ZIP's zip and unzip, Python's zipfile and doscmd's
PKZIP and PKUNZIP, both ways; a failure on wine's console in a
pseudo-terminal, and the status log. Drive A: of some tests is a small tmpfs
(as root).

ARCHIVERS_BINARY_DIR: the Windows build (PKZIP.EXE, PKUNZIP.EXE in
archivers/, the wine prefix made in wine/); ARCHSET_DOSCMD: doscmd of a
Unix build."""

import calendar
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e"))
import harness  # noqa: E402  (the pseudo-terminal of the end-to-end tests)

BINARY_DIR = os.environ["ARCHIVERS_BINARY_DIR"]
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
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


def run_wine(args, stdin, env=None):
    """Runs a wine command: its exit status and its output. The output goes
    through a file, so that the run ends with the program whatever wine
    leaves behind."""
    with tempfile.TemporaryFile() as out:
        result = subprocess.run([WINE, *args], env=env or ENV, input=stdin, stdout=out,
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

    def run_exe(self, name, *args, stdin=b"", env=None):
        return run_wine([os.path.join(EXE_DIR, name), *args], stdin, env)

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
                        f"no doscmd at {DOSCMD!r}: build the Unix build first (build/doscmd), "
                        "or name its doscmd with -DARCHSET_DOSCMD=")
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

    def test_times_keep_the_offset_of_their_own_date(self):
        # A zone with daylight saving time, which wine takes from TZ: a
        # summer file and a winter file, one of them an hour away from
        # today's offset whatever the date of the run.
        zone = "Europe/Berlin"
        env = dict(ENV, TZ=zone)
        folder = self.e("TIMES")
        os.mkdir(folder)
        times = {"SUMMER.TXT": (calendar.timegm((2026, 7, 1, 12, 0, 0)), (2026, 7, 1, 14, 0, 0)),
                 "WINTER.TXT": (calendar.timegm((2026, 1, 15, 12, 0, 0)), (2026, 1, 15, 13, 0, 0))}
        for name, (utc, _) in times.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(name.encode())
            os.utime(os.path.join(folder, name), (utc, utc))
        status, out = self.run_exe("PKZIP.EXE", "-EX", "A:\\TIMES.ZIP", "E:\\TIMES\\*.*",
                                   env=env)
        self.assertEqual(status, 0, out)
        with zipfile.ZipFile(self.a("TIMES.ZIP")) as z:
            self.assertEqual({i.filename: i.date_time for i in z.infolist()},
                             {name: local for name, (_, local) in times.items()})
        # Back through PKUNZIP.EXE, and through Info-ZIP's unzip in that zone.
        os.mkdir(self.e("BACK"))
        status, out = self.run_exe("PKUNZIP.EXE", "A:\\TIMES.ZIP", "E:\\BACK", env=env)
        self.assertEqual(status, 0, out)
        unzipped = os.path.join(self.scratch, "unzipped")
        subprocess.run(["unzip", "-q", "-d", unzipped, self.a("TIMES.ZIP")], check=True,
                       env=dict(os.environ, TZ=zone))
        for name, (utc, _) in times.items():
            self.assertEqual(os.path.getmtime(self.e("BACK", name)), utc, name)
            self.assertEqual(os.path.getmtime(os.path.join(unzipped, name)), utc, name)

    def make_board(self):
        """A board in E:\\RG that backs up to A:, with archset.exe and the
        archivers of the build in its main directory (which cmd.exe
        searches first); its main directory."""
        board = self.e("RG")
        folders = ["", "DATA", "MISC", "MENUS", "PROT", "MSGS"]
        for n, folder in enumerate(folders):
            os.makedirs(os.path.join(board, folder), exist_ok=True)
            with open(os.path.join(board, folder, "F%d.DAT" % n), "wb") as f:
                f.write(BINARY[:5000 + 1000 * n])
        for name in ("PKZIP.EXE", "PKUNZIP.EXE"):
            shutil.copy(os.path.join(EXE_DIR, name), board)
        shutil.copy(os.path.join(BINARY_DIR, "archset.exe"), os.path.join(board, "ARCHSET.EXE"))
        with open(os.path.join(board, "rgarch.cfg"), "wb") as f:
            f.write(b"".join(b'"%s"\r\n' % v.encode() for v in
                             ["E:\\RG" + ("\\" + x if x else "") for x in folders] + ["a"]))
        return board

    def nightly(self, log_lines=b""):
        """archset-nightly.cmd in the board of make_board, its log holding
        log_lines first: its exit status, output and errors."""
        board = self.make_board()
        log = os.path.join(self.scratch, "nightly.log")
        with open(log, "wb") as f:
            f.write(log_lines)
        env = dict(ENV, ARCHSET_LOG="Z:" + log.replace("/", "\\"))
        env.pop("ARCHSET_RUN", None)
        script = os.path.join(SOURCE_DIR, "nightly", "archset-nightly.cmd")
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run([WINE, "cmd", "/C", "Z:" + script.replace("/", "\\")],
                                  cwd=board, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=err, timeout=300)
            out.seek(0)
            err.seek(0)
            return done.returncode, out.read(), err.read().decode("latin-1")

    def has_test_mode(self):
        with zipfile.ZipFile(self.a("T.ZIP"), "w") as z:
            z.writestr("T.TXT", b"t")
        status, out = self.run_exe("PKUNZIP.EXE", "-T", "A:\\T.ZIP")
        os.remove(self.a("T.ZIP"))
        return "Invalid switch" not in out

    def test_the_nightly_passes_a_good_run_on_its_own_lines(self):
        if not self.has_test_mode():
            self.skipTest("this PKUNZIP.EXE has no -T")
        # Another run's failed lines in the same log do not count.
        other = (b'2027-01-05T03:30:04Z [other-run] 4 PKZIP.EXE -EX "A:\\BBSMSG.ZIP" '
                 b'"E:\\RG\\MSGS\\*.*"\n')
        status, out, err = self.nightly(other)
        # Standard error holds archset's commands' own messages (cmd.exe's
        # DEL on an empty medium), and none of the nightly's.
        self.assertEqual(status, 0, err)
        self.assertNotIn("archset-nightly", err)
        self.assertEqual(sorted(n.upper() for n in os.listdir(self.a())),
                         ["ARCHSET.EXE", "BBSDATA.ZIP", "BBSMAIN.ZIP", "BBSMENUS.ZIP",
                          "BBSMISC.ZIP", "BBSMSG.ZIP", "BBSPROT.ZIP", "RGARCH.CFG"])

    def test_the_nightly_fails_a_full_medium_and_names_what_failed(self):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", self.a()], check=True)
        self.addCleanup(subprocess.run, ["umount", self.a()])
        os.makedirs(self.e("RG", "DATA"), exist_ok=True)
        with open(self.e("RG", "DATA", "NOISE.BIN"), "wb") as f:
            f.write(os.urandom(300000))
        # Another run's good lines in the same log do not count either.
        good = b"".join(b'2027-01-05T03:30:04Z [other-run] 0 PKZIP.EXE -EX "A:\\%s.ZIP" '
                        b'"E:\\RG\\*.*"\n' % n for n in (b"A", b"B", b"C", b"D", b"E", b"F"))
        status, out, err = self.nightly(good)
        self.assertEqual(status, 1, err)
        self.assertIn('archset-nightly: failed (status 4): PKZIP.EXE -EX "A:\\BBSDATA.ZIP" '
                      '"E:\\RG\\DATA\\*.*"', err)
        self.assertIn("archset-nightly: missing on the backup drive: A:\\BBSDATA.ZIP", err)
        self.assertNotIn("other-run", err)

    def fill_medium(self):
        """Drive A: becomes a disk too small for BBSDATA.ZIP."""
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", self.a()], check=True)
        self.addCleanup(subprocess.run, ["umount", self.a()])
        with open(self.e(BOARD_DIR, "DATA", "NOISE.BIN"), "wb") as f:
            f.write(os.urandom(300000))

    def wait_for_console_keys(self, term):
        """Waits until wine's console reads the terminal's keys raw (before,
        the pseudo-terminal still edits lines itself)."""
        term.wait_for(lambda: not termios.tcgetattr(term.child.child_fd)[3] & termios.ICANON,
                      timeout=30, what="wine taking the terminal's keys raw")

    def test_a_failure_on_the_console_waits_for_a_key_and_from_a_pipe_does_not(self):
        self.fill_medium()
        args = ["-EX", "A:\\BBSDATA.ZIP", "E:\\R&D BBS\\DATA\\*.*"]
        # Any key ends the wait, a break key included (wine hands Ctrl-C
        # over as a break event, never as a key).
        for key in ("x", "\x03"):
            with self.subTest(key=key):
                term = harness.Terminal([WINE, os.path.join(EXE_DIR, "PKZIP.EXE"), *args],
                                        env=ENV, cwd=self.scratch)
                term.wait_for_text("Press any key to continue . . .", timeout=60)
                lines = [line.rstrip() for line in term.lines()]
                at = lines.index("Insufficient disk space - BBSDATA.ZIP not made")
                self.assertEqual(lines[at + 1], "Press any key to continue . . .", term.dump())
                # The keys typed before the prompt were dropped; the program
                # waits for one typed after it, and ends on it with its status.
                self.wait_for_console_keys(term)
                self.assertTrue(term.child.isalive(), term.dump())
                term.send(key)
                self.assertEqual(term.wait_exit(timeout=30), 4, term.dump())
                self.assertEqual(os.listdir(self.a()), [])

        # Input from a pipe (a scheduled run, a script) or a file: no wait,
        # whatever the output is.
        for stdin in (subprocess.PIPE, subprocess.DEVNULL):
            with tempfile.TemporaryFile() as out:
                done = subprocess.run([WINE, os.path.join(EXE_DIR, "PKZIP.EXE"), *args], env=ENV,
                                      stdin=stdin, stdout=out, stderr=subprocess.STDOUT,
                                      timeout=120)
                out.seek(0)
                shown = out.read()
            self.assertEqual(done.returncode, 4, shown)
            self.assertIn(b"Insufficient disk space - BBSDATA.ZIP not made", shown)
            self.assertNotIn(b"Press any key", shown)

    def test_a_backup_on_the_console_stops_at_each_failed_step_until_a_key(self):
        # archset.exe hands the console to cmd.exe and the archivers, step
        # by step: each archive that does not fit shows its message and
        # waits, and the run goes on after a key.
        self.fill_medium()
        board = self.make_board()  # ARCHSET.EXE alone fills the medium
        term = harness.Terminal([WINE, os.path.join(board, "ARCHSET.EXE"), "/B"], env=ENV,
                                cwd=board)
        term.wait_for_text("Press any key to continue . . .", timeout=120)
        lines = [line.rstrip() for line in term.lines()]
        at = lines.index("Press any key to continue . . .")
        self.assertRegex(lines[at - 1], r"^Insufficient disk space - BBS[A-Z]+\.ZIP not made$",
                         term.dump())
        self.wait_for_console_keys(term)
        self.assertTrue(term.child.isalive(), term.dump())
        # One key for each prompt, as it comes, until the run ends.
        prompts = 0
        deadline = time.monotonic() + 120
        while term.pump(0.2):
            shown = bytes(term.raw).count(b"Press any key to continue . . .")
            if shown > prompts:
                prompts = shown
                term.send("x")
            self.assertLess(time.monotonic(), deadline, term.dump())
        self.assertEqual(term.wait_exit(timeout=30), 0)
        failed = re.findall(rb"Insufficient disk space - (BBS[A-Z]+\.ZIP) not made",
                            bytes(term.raw))
        self.assertTrue(failed)
        for name in failed:
            self.assertNotIn(name.decode(), os.listdir(self.a()))

    def test_each_run_appends_its_line_to_the_log(self):
        log = os.path.join(self.scratch, "status log.txt")
        unix_log = os.path.join(self.scratch, "doscmd.log")
        win_log = "Z:" + log.replace("/", "\\")
        msgs = "\"E:\\R&D BBS\\MSGS\\*.*\""
        # Each: the environment's log and run variables, a command, the
        # line's fields after the time.
        cases = [
            ({"ARCHSET_LOG": win_log}, "PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\" " + msgs,
             "0 PKZIP.EXE -EX \"A:\\BBSMSG.ZIP\" " + msgs),
            ({"ARCHSET_LOG": win_log, "ARCHSET_RUN": "nightly-42.7_a:b"},
             "PKUNZIP.EXE \"A:\\NONE.ZIP\" \"E:\\\"",
             "[nightly-42.7_a:b] 2 PKUNZIP.EXE \"A:\\NONE.ZIP\" \"E:\\\""),
            # A run identity that is not one is left out.
            ({"ARCHSET_LOG": win_log, "ARCHSET_RUN": "a b"}, "pkzip -ex A:\\X.ZIP E:\\NONE\\*.*",
             "2 pkzip -ex A:\\X.ZIP E:\\NONE\\*.*"),
            ({"ARCHSET_LOG": win_log, "ARCHSET_RUN": "x" * 65}, "PKZIP.EXE",
             "1 PKZIP.EXE"),
            # The older name, when ARCHSET_LOG is unset or empty.
            ({"ARCHSET_LOG": "", "DOSCMD_LOG": win_log, "ARCHSET_RUN": "R" * 64},
             "PKZIP.EXE -EX A:\\\u00fc\u00f6.ZIP E:\\NONE\\*.*",
             "[" + "R" * 64 + "] 2 PKZIP.EXE -EX A:\\\\x81\\x94.ZIP E:\\NONE\\*.*"),
        ]
        stamp = re.compile(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ) (.*)\n$", re.S)
        for variables, command, logged in cases:
            with self.subTest(command=command, variables=variables):
                if os.path.exists(log):
                    os.remove(log)
                before = time.time()
                self.batch_with(variables, command.encode("cp437"))
                after = time.time()
                with open(log, "rb") as f:
                    lines = f.read().decode("ascii").splitlines(keepends=True)
                self.assertEqual(len(lines), 1, lines)
                match = stamp.match(lines[0])
                self.assertTrue(match, lines)
                self.assertEqual(match.group(2), logged)
                ended = time.mktime(time.strptime(match.group(1), "%Y-%m-%dT%H:%M:%SZ")) - \
                    time.timezone
                self.assertTrue(int(before) - 1 <= ended <= after + 1, lines)
        # A log that cannot be written is said, and the status stays the run's.
        for name in ("ARCHSET_LOG", "DOSCMD_LOG"):
            env = {k: v for k, v in ENV.items() if k not in ("ARCHSET_LOG", "DOSCMD_LOG")}
            env[name] = "Z:" + os.path.join(self.scratch, "none", "x.log").replace("/", "\\")
            status, out = self.run_exe("PKUNZIP.EXE", env=env)
            self.assertEqual(status, 1, out)
            self.assertIn("PKUNZIP: the log that %s names cannot be written" % name, out)
        # doscmd's line for the same command is the same but for the time.
        self.assertTrue(DOSCMD and os.access(DOSCMD, os.X_OK),
                        f"no doscmd at {DOSCMD!r}: build the Unix build first (build/doscmd), "
                        "or name its doscmd with -DARCHSET_DOSCMD=")
        command = "PKZIP.EXE -EX \"A:\\BOTH.ZIP\" " + msgs
        os.remove(log)
        self.batch_with({"ARCHSET_LOG": win_log}, command.encode())
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("DOSDRIVE_") and k not in ("ARCHSET_LOG", "ARCHSET_RUN")}
        env.update(DOSDRIVE_A=self.a(), DOSDRIVE_E=self.e(), DOSCMD_LOG=unix_log)
        subprocess.run([DOSCMD, "/C", command], env=env, capture_output=True,
                       stdin=subprocess.DEVNULL, check=True)
        lines = []
        for name in (log, unix_log):
            with open(name, "rb") as f:
                lines.append(f.read().split(b" ", 1)[1])
        self.assertEqual(lines, [b"0 " + command.encode() + b"\n"] * 2)

    def test_runs_at_the_same_time_never_mix_their_lines(self):
        log = os.path.join(self.scratch, "shared.log")
        env = dict(ENV, ARCHSET_LOG="Z:" + log.replace("/", "\\"))
        env.pop("ARCHSET_RUN", None)
        runs = []
        for n in range(16):
            # A long line each, all but the number the same.
            pattern = "E:\\%d%s\\*.*" % (n, "X" * 3000)
            runs.append((pattern, subprocess.Popen(
                [WINE, os.path.join(EXE_DIR, "PKZIP.EXE"), "-EX", "A:\\N.ZIP", pattern],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)))
        for _, run in runs:
            self.assertEqual(run.wait(timeout=120), 2)
        with open(log, "rb") as f:
            lines = f.read().decode("ascii").splitlines(keepends=True)
        self.assertEqual(len(lines), len(runs))
        for pattern, _ in runs:
            self.assertEqual(sum(line.endswith(" -EX A:\\N.ZIP " + pattern + "\n")
                                 for line in lines), 1, pattern)

    def batch_with(self, variables, line):
        """Runs one line through wine's cmd.exe, as archset hands it over,
        with environment variables set (an empty one removed) first."""
        script = os.path.join(self.scratch, "RUN.BAT")
        exe_dir = "Z:" + EXE_DIR.replace("/", "\\")
        sets = b"".join(b"SET %s=%s\r\n" % (k.encode(), v.encode())
                        for k, v in variables.items())
        with open(script, "wb") as f:
            f.write(b"@ECHO OFF\r\nPATH " + exe_dir.encode() + b";%PATH%\r\n" + sets + line +
                    b"\r\n")
        env = {k: v for k, v in ENV.items() if k not in ("ARCHSET_LOG", "DOSCMD_LOG", "ARCHSET_RUN")}
        with tempfile.TemporaryFile() as out:
            subprocess.run([WINE, "cmd", "/C", "Z:" + script.replace("/", "\\")], env=env,
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                           timeout=120)
            out.seek(0)
            return out.read()


if __name__ == "__main__":
    unittest.main()
