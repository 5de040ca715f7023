"""End-to-end tests of doscmd at the host's limits and against hostile
names: a file-size limit, too few file descriptors, a disk without room or
without a free entry, doscmd killed outright while its archiver runs, a
file that vanishes or cannot be read while PKZIP runs, a break typed at the
terminal, and file names made to take over the terminal. Each case checks
the message and the exit status, that the target holds what it held before
or exactly the complete new files, and that nothing is left behind."""

import os
import resource
import shutil
import signal
import subprocess
import sys
import unicodedata
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_doscmd_faults as faults  # noqa: E402

IS_ROOT = os.geteuid() == 0
PKZIP = 'PKZIP -EX "A:\\BBSMSG.ZIP" "C:\\MSGS\\*.*"'

# Names a board user can upload, each made to act on the sysop's terminal
# when shown as it is.
HOSTILE_NAMES = [
    b"a\x9b31mC1.DAT",                            # 8-bit CSI
    "u\u009b31mC1.DAT".encode(),                   # CSI as U+009B in UTF-8
    "x\u009d52;c;aGVsbG8=\u009c".encode(),         # OSC 52: a clipboard write
    b"d\x1b[31mX",                                 # CSI
    b"M\x81LLER.DAT",                              # a DOS board's code page 437
    "a\u202eTXT.EXE".encode(),                     # right-to-left override
    b"e\x1bc",                                     # ESC c: reset the terminal
    b"b\x07l",                                     # BEL
    b"a\x01b",
    b"a\nb",
]


def terminal_safe(raw):
    """Why the bytes a program wrote to its terminal could act on it, or
    None: only line ends, printable ASCII and printable UTF-8 may pass."""
    for byte in raw:
        if byte < 0x20 and byte not in (0x0a, 0x0d) or byte == 0x7f:
            return f"control byte {byte:#04x}"
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        return f"not UTF-8: {error}"
    for char in text:
        if 0x80 <= ord(char) <= 0x9f or unicodedata.category(char) in ("Cf", "Zl", "Zp"):
            return f"invisible or control character U+{ord(char):04X}"
    return None


class Limits(harness.ScratchDrives, unittest.TestCase):
    def setUp(self):
        self.make_doscmd_drives("floppy", "bbs")
        self.mounted = []
        self.addCleanup(self.unmount)
        self.msgs = self.mkdir("bbs", "MSGS")
        harness.write_file(os.path.join(self.msgs, "GENERAL.MSG"), b"the messages\r\n" * 100)

    tmpfs = faults.Faults.tmpfs
    unmount = faults.Faults.unmount
    snapshot = faults.Faults.snapshot
    assert_nothing_left = faults.Faults.assert_nothing_left
    child_of = faults.Faults.child_of
    work_folder = faults.Faults.work_folder

    def work_folder_on_a(self, term, what):
        """Waits, reading the terminal, for doscmd's work folder on drive A:."""
        return faults.wait_until(
            lambda: term.pump(0.01) and next((os.path.join(self.drive_a, n)
                                              for n in os.listdir(self.drive_a)
                                              if n.startswith(".doscmd-")), None),
            what=what)

    def start(self, line, limits=(), cwd=None):
        def apply():
            for which, value in limits:
                resource.setrlimit(which, (value, value))
        return subprocess.Popen([self.doscmd, "/C", line], cwd=cwd or self.drive_a, env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True,
                                preexec_fn=apply)

    def dos(self, line, limits=(), cwd=None):
        process = self.start(line, limits, cwd)
        out, _ = process.communicate(timeout=120)
        return process.returncode, out

    def old_archive(self):
        with zipfile.ZipFile(self.a("BBSMSG.ZIP"), "w") as z:
            z.writestr("OLD.MSG", b"the old backup")

    # -- limits ----------------------------------------------------------

    def test_a_full_disk_or_a_size_limit_is_a_message_and_leaves_nothing(self):
        big = os.path.join(self.msgs, "BIG.DAT")
        fsize = [(resource.RLIMIT_FSIZE, 100_000)]

        def big_file(size):
            return lambda: harness.write_file(big, faults.incompressible(size, 7))

        def on_tmpfs(size, then=None):
            def prepare():
                self.tmpfs(self.drive_a, size)
                if then:
                    then()
            return prepare

        def no_free_entry():
            self.tmpfs(self.drive_a, "1m,nr_inodes=2")
            self.old_archive()  # the one entry there is

        def archive_fills_the_disk():
            self.tmpfs(self.drive_a, "700k")
            with zipfile.ZipFile(self.a("BBSMSG.ZIP"), "w", zipfile.ZIP_STORED) as z:
                z.writestr("OLD.DAT", faults.incompressible(400_000, 8))

        with zipfile.ZipFile(self.c("BBSMSG.ZIP"), "w") as z:
            z.writestr("NEW.MSG", b"new")
        full = b"Insufficient disk space - BBSMSG.ZIP not made\r\n"
        copy_full = b"Insufficient disk space\r\n        0 File(s) copied\r\n"
        cases = [
            # what, preparation, command, limits, last lines
            ("COPY over a size limit", big_file(1_000_000), 'COPY "C:\\MSGS\\BIG.DAT" A:', fsize,
             copy_full),
            ("PKZIP over a size limit", big_file(1_000_000), PKZIP, fsize, full),
            ("COPY onto a full disk", on_tmpfs("1m", big_file(2_000_000)),
             'COPY "C:\\MSGS\\BIG.DAT" A:', (), copy_full),
            ("PKZIP without a free entry", no_free_entry, PKZIP, (), full),
            ("PKUNZIP without a free entry", no_free_entry, 'PKUNZIP "C:\\BBSMSG.ZIP" A:', (),
             b"Insufficient disk space - BBSMSG.ZIP not extracted\r\n"),
            ("PKZIP updating an archive that fills the disk", archive_fills_the_disk, PKZIP, (),
             full),
        ]
        for what, prepare, line, limits, message in cases:
            with self.subTest(what):
                # What the case before left, even when it failed.
                self.unmount()
                for name in os.listdir(self.drive_a):
                    os.remove(self.a(name))
                if os.path.exists(big):
                    os.remove(big)
                harness.write_file(self.a("BIG.DAT"), b"the old copy")
                prepare()
                before = self.snapshot(self.drive_a)
                status, out = self.dos(line, limits)
                self.assertTrue(out.endswith(message), out)
                self.assertEqual(status, 4)
                self.assertEqual(self.snapshot(self.drive_a), before)
                self.assert_nothing_left(self.drive_a)

    def test_too_few_file_descriptors_are_told_and_leave_nothing(self):
        if os.environ.get("ARCHSET_SANITIZED") == "ON":
            self.skipTest("the sanitizers' checks need descriptors of their own")
        self.old_archive()
        old = harness.read_file(self.a("BBSMSG.ZIP"))
        harness.write_file(self.a("GENERAL.MSG"), b"the old copy")
        before = self.snapshot(self.drive_a)
        cases = [
            (PKZIP, b"Too many open files - BBSMSG.ZIP not made\r\n",
             lambda: self.assertEqual(sorted(zipfile.ZipFile(self.a("BBSMSG.ZIP")).namelist()),
                                      ["GENERAL.MSG", "OLD.MSG"])),
            ('COPY "C:\\MSGS\\GENERAL.MSG" A:',
             b"Too many open files\r\n        0 File(s) copied\r\n",
             lambda: self.assertEqual(harness.read_file(self.a("GENERAL.MSG")),
                                      harness.read_file(os.path.join(self.msgs, "GENERAL.MSG")))),
        ]
        for line, told, made in cases:
            seen = set()
            for limit in range(4, 16):
                with self.subTest(line, limit=limit):
                    status, out = self.dos(line, [(resource.RLIMIT_NOFILE, limit)])
                    self.assert_nothing_left(self.drive_a)
                    if status == 0:
                        made()
                        harness.write_file(self.a("BBSMSG.ZIP"), old)
                        harness.write_file(self.a("GENERAL.MSG"), b"the old copy")
                        seen.add("made")
                        continue
                    self.assertEqual((status, out), (3, told))
                    self.assertEqual(self.snapshot(self.drive_a), before)
                    seen.add("told")
            self.assertEqual(seen, {"made", "told"}, line)

    def test_too_little_memory_is_told_and_leaves_nothing(self):
        """PKZIP under an address-space limit, swept in small steps from
        where doscmd cannot even start to where the archive is made: each
        run makes the archive whole, or says "Insufficient memory" and
        leaves the old one; none dies half way."""
        if os.environ.get("ARCHSET_SANITIZED") == "ON":
            self.skipTest("the sanitizers reserve more address space than any limit here")
        for number in range(30):
            harness.write_file(os.path.join(self.msgs, "AREA%02d.MSG" % number),
                               faults.incompressible(60_000, number))
        self.old_archive()
        old = harness.read_file(self.a("BBSMSG.ZIP"))
        before = self.snapshot(self.drive_a)
        told = b"Insufficient memory - BBSMSG.ZIP not made\r\n"
        seen = []
        limit = 1 << 20
        while "made" not in seen and limit < 256 << 20:
            status, out = self.dos(PKZIP, [(resource.RLIMIT_AS, limit)])
            self.assert_nothing_left(self.drive_a)
            if status == 0:
                with zipfile.ZipFile(self.a("BBSMSG.ZIP")) as z:
                    self.assertIsNone(z.testzip())
                    self.assertEqual(len(z.namelist()), 32)
                seen.append("made")
            elif status < 0 or (status == 127 and not out):
                # Too little to start (the loader's 127, or a signal): before
                # anything was made.
                self.assertEqual((out, seen), (b"", []), limit)
                self.assertEqual(self.snapshot(self.drive_a), before)
            else:
                self.assertEqual((status, out[-len(told):]), (5, told), limit)
                self.assertEqual(self.snapshot(self.drive_a), before)
                if seen[-1:] != ["told"]:
                    seen.append("told")
            limit += 16 << 10 if seen else 256 << 10
            harness.write_file(self.a("BBSMSG.ZIP"), old)
        self.assertEqual(seen, ["told", "made"])

    # -- a killed archiver ------------------------------------------------

    def test_a_killed_archiver_leaves_only_its_work(self):
        # PKZIP and PKUNZIP run in doscmd's own process: killed, only their
        # work is left, and the next run there removes it.
        cases = [
            (PKZIP, lambda: harness.write_file(os.path.join(self.msgs, "BIG.DAT"),
                                               faults.incompressible(40_000_000, 9)),
             self.drive_a, 40_000_000),
            ('PKUNZIP BBSMSG.ZIP "C:\\MSGS"', self.zeros_archive, self.msgs, 300_000_000),
        ]
        for line, prepare, work_in, whole in cases:
            with self.subTest(line):
                prepare()
                process = self.start(line)
                work = self.work_folder(work_in)
                faults.wait_until(lambda: faults.bytes_below(work) > 0, what="the archiver's work")
                os.kill(process.pid, signal.SIGKILL)
                process.communicate(timeout=30)
                # It ended there, not when its work was done.
                self.assertLess(faults.bytes_below(work), whole)
                self.assertTrue(os.path.isdir(work))
                if line == PKZIP:
                    os.remove(os.path.join(self.msgs, "BIG.DAT"))
                    self.assertEqual(self.dos(PKZIP)[0], 0)
                else:
                    self.assertEqual(self.dos('PKUNZIP SMALL.ZIP "C:\\MSGS"'),
                                     (0, b"  Extracting: NEW.MSG\r\n"))
                self.assertFalse(os.path.exists(work))
                self.assert_nothing_left(self.drive_a, self.msgs)

    def zeros_archive(self):
        with zipfile.ZipFile(self.a("BBSMSG.ZIP"), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("ZEROS.DAT", bytes(300_000_000))
        with zipfile.ZipFile(self.a("SMALL.ZIP"), "w") as z:
            z.writestr("NEW.MSG", b"new")

    # -- what PKZIP leaves out -------------------------------------------

    def test_what_pkzip_leaves_out_is_named_and_the_rest_is_saved(self):
        # PKZIP takes the names in order: the big one keeps it busy while a
        # later one goes, as a board's node and temporary files do.
        harness.write_file(os.path.join(self.msgs, "A_BIG.DAT"),
                           faults.incompressible(30_000_000, 4))
        node = harness.write_file(os.path.join(self.msgs, "Z_NODE.TMP"), b"node 1 busy")
        os.symlink("GENERAL.MSG", os.path.join(self.msgs, "LINK.MSG"))
        os.mkdir(os.path.join(self.msgs, "NETMAIL"))
        process = self.start(PKZIP)
        work = self.work_folder(self.drive_a)
        faults.wait_until(lambda: faults.bytes_below(work) > 0, what="PKZIP's work")
        os.remove(node)
        out, _ = process.communicate(timeout=120)
        self.assertEqual(out, b"  Not saved: LINK.MSG (a link)\r\n"
                              b"  Not saved: NETMAIL (a folder)\r\n"
                              b"  Adding: A_BIG.DAT\r\n  Adding: GENERAL.MSG\r\n"
                              b"  Not saved: Z_NODE.TMP (no longer there)\r\n")
        self.assertEqual(process.returncode, 0)
        with zipfile.ZipFile(self.a("BBSMSG.ZIP")) as z:
            self.assertEqual(sorted(z.namelist()), ["A_BIG.DAT", "GENERAL.MSG"])
        self.assert_nothing_left(self.drive_a)

    # -- on a terminal ---------------------------------------------------

    def run_on_terminal(self, line, cwd):
        """Runs doscmd on a pseudo-terminal to its end, pressing a key if it
        waits for one; the raw bytes it wrote there."""
        term = harness.Terminal([self.doscmd, "/C", line], cwd=cwd, env=self.env)
        pressed = False
        while term.pump(0.05):
            if not pressed and b"Press any key" in term.raw:
                term.send("x")
                pressed = True
        term.wait_exit()
        return bytes(term.raw), term

    def test_no_byte_of_a_hostile_name_reaches_the_terminal(self):
        folder = self.mkdir("bbs", "UPLOADS")
        for number, name in enumerate(HOSTILE_NAMES):
            harness.write_file(os.path.join(os.fsencode(folder), name), b"upload %d" % number)
        raw, term = self.run_on_terminal('PKZIP -EX "A:\\UP.ZIP" "C:\\UPLOADS\\*.*"',
                                         self.drive_a)
        self.assertIsNone(terminal_safe(raw), raw)
        self.assertEqual(raw.count(b"  Adding: "), len(HOSTILE_NAMES), raw)
        self.assertEqual(term.exitstatus, 0, raw)
        with zipfile.ZipFile(self.a("UP.ZIP")) as z:
            self.assertEqual(len(z.namelist()), len(HOSTILE_NAMES))

        # The same names as entries of an archive, restored.
        back = self.mkdir("bbs", "BACK")
        raw, term = self.run_on_terminal('PKUNZIP UP.ZIP "C:\\BACK"', self.drive_a)
        self.assertIsNone(terminal_safe(raw), raw)
        self.assertEqual(raw.count(b"  Extracting: "), len(HOSTILE_NAMES), raw)
        self.assertNotIn(b"not extracted", raw)
        self.assertEqual(term.exitstatus, 0, raw)
        self.assert_nothing_left(back)

    def test_a_break_at_the_terminal_is_seen_before_the_caller_goes_on(self):
        harness.write_file(os.path.join(self.msgs, "BIG.DAT"), faults.incompressible(30_000_000, 5))
        self.old_archive()
        before = self.snapshot(self.drive_a)
        term = harness.Terminal([self.doscmd, "/C", PKZIP], cwd=self.drive_a, env=self.env)
        work = self.work_folder_on_a(term, "the work folder")
        faults.wait_until(lambda: term.pump(0.01) and faults.bytes_below(work) > 0,
                          what="zip's work")
        term.send("\x03")  # the terminal's break key: SIGINT to doscmd
        term.wait_for_text("Press any key to continue . . .", timeout=30)
        term.settle()
        self.assertTrue(term.child.isalive())
        self.assertTrue(any("Interrupted - BBSMSG.ZIP not made" in l for l in term.lines()),
                        term.dump())
        self.assertEqual(self.snapshot(self.drive_a), before)
        term.send("x")
        term.wait_exit()
        self.assertEqual(term.signalstatus, signal.SIGINT)
        self.assert_nothing_left(self.drive_a)

    def test_a_break_during_a_backup_is_seen_and_the_backup_goes_on(self):
        # The backup's first step has deleted the old archives: the break
        # costs the messages archive, and the screen must say so.
        dirs = ["RG", "RG/DATA", "RG/MISC", "RG/MENUS", "RG/PROTOCOL", "RG/MSGS"]
        for folder in dirs:
            harness.write_file(self.c(folder, "FILE.DAT"), folder.encode())
        harness.write_file(self.c("RG", "MSGS", "BIG.MSG"), faults.incompressible(30_000_000, 6))
        main = self.c("RG")
        shutil.copy2(harness.binary("archset"), os.path.join(main, "archset"))
        harness.write_file(os.path.join(main, "rgarch.cfg"), harness.config_records(
            ["C:\\" + d.replace("/", "\\") for d in dirs[:6]] + ["A"]))
        env = dict(self.env, COMSPEC=self.doscmd)
        term = harness.Terminal([os.path.join(main, "archset"), "/B"], cwd=main, env=env)
        work = self.work_folder_on_a(term, "the messages archive's work folder")
        faults.wait_until(lambda: term.pump(0.01) and faults.bytes_below(work) > 0,
                          what="zip's work")
        term.send("\x03")
        term.wait_for_text("Press any key to continue . . .", timeout=30)
        term.settle()
        self.assertTrue(any("Interrupted - BBSMSG.ZIP not made" in l for l in term.lines()),
                        term.dump())
        self.assertNotIn("BBSMAIN.ZIP", os.listdir(self.drive_a))  # the run waits
        term.send("x")
        self.assertEqual(term.wait_exit(timeout=60), 0)
        self.assertEqual(sorted(os.listdir(self.drive_a)),
                         ["BBSDATA.ZIP", "BBSMAIN.ZIP", "BBSMENUS.ZIP", "BBSMISC.ZIP",
                          "BBSPROT.ZIP", "archset", "rgarch.cfg"])


if __name__ == "__main__":
    harness.main()
