"""Nightly backups as a sysop runs them: the installed (stripped) program
backs a board of about a megabyte up onto a 1.44 MB medium and the copy on
that medium restores it; each new archive is read back before it replaces
one; the status log and archset-nightly tell a failed night from a good
one; a guarded drive whose medium is not mounted is left alone."""

import os
import random
import re
import select
import shutil
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

VALUES = ["C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS", "C:\\RG\\PROTOCOL",
          "C:\\RG\\MSGS", "A"]
DIRS = ["RG", "RG/DATA", "RG/MISC", "RG/MENUS", "RG/PROTOCOL", "RG/MSGS"]
ARCHIVES = ["BBSMSG.ZIP", "BBSMAIN.ZIP", "BBSDATA.ZIP", "BBSMISC.ZIP", "BBSMENUS.ZIP",
            "BBSPROT.ZIP"]
# TIME [RUN] STATUS COMMAND, the run only when ARCHSET_RUN gave one.
LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ "
                      r"(?:\[([A-Za-z0-9._:-]{1,64})\] )?(\d+) (.*)$")
RUN = re.compile(r"^nightly-\d+-\d+-\d+$")
NIGHTLY = os.path.join(harness.SOURCE_DIR, "nightly", "archset-nightly")
WORDS = ("the board node sysop file upload download message echo net mail door game "
         "user caller baud modem zmodem ansi menu access level time bank ratio post "
         "reply forum thread welcome logoff new scan quote").split()


def write_board(drive_c, size):
    """A board of about `size` bytes of data as boards hold it: message
    bases of text, user records with blank padding, ANSI screens."""
    rng = random.Random(1440)
    for d in DIRS:
        os.makedirs(os.path.join(drive_c, d), exist_ok=True)
    share = size // 6

    def text(n):
        out, length = [], 0
        while length < n:
            line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 12))) + "\r\n"
            out.append(line)
            length += len(line)
        return "".join(out).encode()[:n]

    harness.write_file(os.path.join(drive_c, "RG", "RENEGADE.CFG"), text(4000))
    for i in range(3):
        harness.write_file(os.path.join(drive_c, "RG", "MSGS", f"AREA{i}.MSG"), text(share // 3))
    users = b"".join(
        f"{rng.choice(WORDS).upper()} {i:05d}".ljust(60).encode() + bytes([rng.randint(0, 9)]) * 4
        for i in range(share // 64))
    harness.write_file(os.path.join(drive_c, "RG", "DATA", "USERS.DAT"), users)
    harness.write_file(os.path.join(drive_c, "RG", "DATA", "EMPTY.DAT"))
    for name in ["MAIN", "FILE", "MSG", "DOOR"]:
        screen = b"".join(b"\x1b[1;3%dm" % rng.randint(1, 7) + text(70) for _ in range(share // 400))
        harness.write_file(os.path.join(drive_c, "RG", "MENUS", f"{name}.ANS"), screen)
    harness.write_file(os.path.join(drive_c, "RG", "MISC", "NEWS.TXT"), text(share))
    harness.write_file(os.path.join(drive_c, "RG", "PROTOCOL", "PROTOCOL.DAT"), text(share // 2))
    harness.write_file(os.path.join(drive_c, "RG", "RENEGADE.OVR"),
                       bytes(rng.randint(0, 15) * 16 for _ in range(share // 2)))


def tree(top):
    """Every file below top, by its relative path, with its bytes."""
    files = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            files[os.path.relpath(path, top)] = harness.read_file(path)
    return files


def log_lines(path):
    """Each line as (run or None, status, command line)."""
    with open(path, encoding="ascii") as log:
        return [LOG_LINE.match(line).groups() for line in log.read().splitlines()]


class Board(harness.ScratchDrives, unittest.TestCase):
    def setUp(self):
        self.make_drives("drive-a", "drive-c")
        self.main = self.c("RG")
        self.mounted = []
        self.addCleanup(self.unmount)

    def tmpfs(self, folder, size):
        if os.geteuid() != 0:
            self.skipTest("a tmpfs mount needs root")
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                               capture_output=True)
        if mount.returncode != 0:  # root without the right to mount, as in a container
            self.skipTest("a tmpfs mount failed: " + mount.stderr.decode(errors="replace"))
        self.mounted.append(folder)

    def unmount(self):
        while self.mounted:
            subprocess.run(["umount", "-l", self.mounted.pop()], check=True)

    def install(self):
        """The programs as the install step puts them: stripped."""
        prefix = self.mkdir("usr")
        subprocess.run(["cmake", "--install", harness.BINARY_DIR, "--prefix", prefix],
                       check=True, stdout=subprocess.DEVNULL)
        return os.path.join(prefix, "bin")

    def board(self, size=1_000_000, archset=None):
        write_board(self.drive_c, size)
        shutil.copy2(archset or harness.binary("archset"), os.path.join(self.main, "archset"))
        harness.write_file(os.path.join(self.main, "rgarch.cfg"), harness.config_records(VALUES))

    def env(self, **extra):
        drives = {"COMSPEC": harness.binary("doscmd"), "DOSDRIVE_A": self.drive_a,
                  "DOSDRIVE_C": self.drive_c}
        return harness.clean_env(**{**drives, **extra})


class Floppy(Board):
    def test_a_board_of_a_megabyte_goes_onto_a_floppy_and_comes_back_from_it(self):
        self.tmpfs(self.drive_a, "1440k")
        bin_dir = self.install()
        self.board(archset=os.path.join(bin_dir, "archset"))
        original = tree(self.drive_c)
        self.assertGreater(sum(len(data) for data in original.values()), 900_000)
        log = os.path.join(self.top, "doscmd.log")

        # The installed nightly, with the installed programs from the PATH,
        # backs up and checks the floppy.
        env = self.env(PATH=f"{bin_dir}:/usr/bin:/bin", ARCHSET_LOG=log)
        del env["COMSPEC"]
        backup = harness.run([os.path.join(bin_dir, "archset-nightly")], cwd=self.main, env=env)
        self.assertEqual((backup.returncode, backup.stderr), (0, b""), backup.stdout)
        self.assertEqual([status for _, status, _ in log_lines(log)], ["0"] * 9, backup.stdout)
        self.assertEqual(sorted(os.listdir(self.drive_a)),
                         sorted(ARCHIVES + ["archset", "rgarch.cfg"]))
        for archive in ARCHIVES:
            check = subprocess.run(["unzip", "-tqq", self.a(archive)], capture_output=True)
            self.assertEqual(check.returncode, 0, check.stdout)

        # The board is gone; the copy on the floppy puts it back.
        shutil.rmtree(self.main)
        restore = harness.run([self.a("archset"), "/U"], cwd=self.drive_a,
                              env=self.env(DOSCMD_LOG=log))
        self.assertEqual(restore.returncode, 0, restore.stderr)
        self.assertEqual([status for _, status, _ in log_lines(log)[9:]], ["0"] * 14, restore.stdout)
        restored = tree(self.drive_c)
        self.assertEqual(sorted(restored), sorted(original))
        for path, data in original.items():
            self.assertEqual(restored[path], data, path)


class ArchiveCheck(Board):
    def test_an_archive_that_does_not_read_back_replaces_nothing(self):
        """The new archive cannot be read back (an I/O error injected at
        its first read, found in a traced run): the old one stays."""
        write_board(self.drive_c, 60_000)
        old = harness.write_file(self.c("OLD.MSG"), b"last night's messages\r\n")
        subprocess.run(["zip", "-qj", self.a("BBSMSG.ZIP"), old], check=True)
        old_archive = harness.read_file(self.a("BBSMSG.ZIP"))
        line = 'PKZIP.EXE -EX "A:\\BBSMSG.ZIP" "C:\\RG\\MSGS\\*.*"'
        doscmd = harness.binary("doscmd")
        trace = os.path.join(self.top, "reads")
        harness.run(["strace", "-f", "-qq", "-y", "-e", "trace=pread64", "-o", trace, doscmd,
                     "/C", line], cwd=self.main, env=self.env())
        with open(trace, errors="replace") as reads:
            calls = [l for l in reads if "pread64(" in l]
        first = next(i for i, l in enumerate(calls, 1) if "/.doscmd-" in l)
        harness.write_file(self.a("BBSMSG.ZIP"), old_archive)
        run = harness.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e",
                           f"inject=pread64:error=EIO:when={first}+", doscmd, "/C", line],
                          cwd=self.main, env=self.env())
        self.assertEqual(run.returncode, 5, run.stdout)
        self.assertTrue(run.stdout.endswith(b"Archive damaged - BBSMSG.ZIP not made\r\n"),
                        run.stdout)
        self.assertEqual(os.listdir(self.drive_a), ["BBSMSG.ZIP"])
        self.assertEqual(harness.read_file(self.a("BBSMSG.ZIP")), old_archive)

        # Untraced, the same archive is made, and Info-ZIP's unzip passes it.
        run = harness.run([doscmd, "/C", line], cwd=self.main, env=self.env())
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertEqual(subprocess.run(["unzip", "-tqq", self.a("BBSMSG.ZIP")]).returncode, 0)


# The interpreter as a test hooks it: doscmd runs each command, and after
# the command line LINE the hook runs: it spoils the medium the backup has
# just made, or holds the run until the test lets it go on.
HOOKED_DOSCMD = r"""#!/usr/bin/python3
import os, subprocess, sys, zipfile
status = subprocess.call([{doscmd!r}] + sys.argv[1:])


def damage(path):
    # Flips 8 bytes in the middle of the first entry's data.
    first = zipfile.ZipFile(path).infolist()[0]
    with open(path, "r+b") as f:
        f.seek(first.header_offset)
        head = f.read(30)
        start = (first.header_offset + 30 + int.from_bytes(head[26:28], "little") +
                 int.from_bytes(head[28:30], "little"))
        assert first.compress_size >= 16, first.compress_size
        f.seek(start + first.compress_size // 2)
        middle = f.read(8)
        f.seek(start + first.compress_size // 2)
        f.write(bytes(b ^ 0xFF for b in middle))


if sys.argv[1:] == ["/C", {line!r}]:
{hook}
sys.exit(status)
"""

LAST_STEP = 'COPY RGARCH.CFG "A:"'
MSG_STEP = 'PKZIP.EXE -EX "A:\\BBSMSG.ZIP" "C:\\RG\\MSGS\\*.*"'
PROT_STEP = 'PKZIP.EXE -EX "A:\\BBSPROT.ZIP" "C:\\RG\\PROTOCOL\\*.*"'
DATA_STEP = 'PKZIP.EXE -EX "A:\\BBSDATA.ZIP" "C:\\RG\\DATA\\*.*"'


class Nightly(Board):
    def nightly_env(self, drive_a=None, drive_c=None, **extra):
        env = self.env(PATH=f"{harness.BINARY_DIR}:/usr/bin:/bin",
                       DOSDRIVE_A=drive_a or self.drive_a, DOSDRIVE_C=drive_c or self.drive_c,
                       **extra)
        for name in ("COMSPEC", "ARCHSET_LOG", "DOSCMD_LOG", "ARCHSET_RUN"):
            if name not in extra:
                env.pop(name, None)  # doscmd from the PATH, and no log of the user's
        return env

    def nightly(self, cwd=None, **extra):
        return harness.run(["sh", NIGHTLY], cwd=cwd or self.main, env=self.nightly_env(**extra))

    def hooked(self, line, hook):
        """A COMSPEC that runs hook (Python lines) after the command line."""
        text = HOOKED_DOSCMD.format(doscmd=harness.binary("doscmd"), line=line,
                                    hook="".join(f"    {code}\n" for code in hook))
        path = harness.write_file(os.path.join(self.top, "hooked"), text.encode())
        os.chmod(path, 0o755)
        return path

    def holding(self, line):
        """A COMSPEC that, after line, opens the FIFO ready and then waits
        until the FIFO gate is opened; both FIFOs and the COMSPEC."""
        ready, gate = os.path.join(self.top, "ready"), os.path.join(self.top, "gate")
        os.mkfifo(ready)
        os.mkfifo(gate)
        comspec = self.hooked(line, [f"open({ready!r}, 'w').close()", f"open({gate!r}).close()"])
        return ready, gate, comspec

    def held_night(self, ready, env):
        """A night started and, on return, held at its hook."""
        night = subprocess.Popen(["sh", NIGHTLY], cwd=self.main, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                 start_new_session=True)
        self.addCleanup(night.kill)
        held = os.open(ready, os.O_RDONLY | os.O_NONBLOCK)
        try:
            # Readable once the night has reached the hook and closed it.
            self.assertEqual(select.select([held], [], [], 60)[0], [held], "the held night")
        finally:
            os.close(held)
        return night

    def test_a_good_night_exits_0_and_its_lines_carry_its_identity(self):
        values = VALUES[:6] + ["a"]  # the drive in small letters, as typed
        self.board(size=30_000)
        harness.write_file(os.path.join(self.main, "rgarch.cfg"), harness.config_records(values))
        log = os.path.join(self.top, "status.log")
        scratch = self.mkdir("tmp")
        # The copies off the medium go to a drive letter that nothing maps
        # or guards, here X:.
        mapped = self.mkdir("mapped")
        taken = dict(DOSDRIVE_Z_MOUNT="required", DOSDRIVE_y=mapped)
        nights = [dict(DOSCMD_LOG=log), dict(ARCHSET_LOG=log), dict(taken)]  # the older name too
        for extra in nights:
            with self.subTest(**extra):
                night = self.nightly(TMPDIR=scratch, **extra)
                self.assertEqual((night.returncode, night.stderr), (0, b""), night.stdout)
                self.assertEqual(os.listdir(scratch), [])  # a private log and copies, removed
                self.assertEqual(os.listdir(mapped), [])
                self.assertEqual(sorted(os.listdir(self.drive_a)),
                                 sorted(ARCHIVES + ["archset", "rgarch.cfg"]))
        # Nine lines a night, all of one identity, and two nights, two identities.
        lines = log_lines(log)
        self.assertEqual([status for _, status, _ in lines], ["0"] * 18)
        runs = [run for run, _, _ in lines]
        self.assertEqual([runs.count(run) for run in sorted(set(runs))], [9, 9])
        self.assertTrue(all(RUN.match(run) for run in runs), runs)
        self.assertEqual(runs[:9], [runs[0]] * 9)

    def test_a_night_that_made_no_good_medium_exits_1_naming_what_went_wrong(self):
        def empty_folder():
            for name in os.listdir(self.c("RG", "MSGS")):
                os.remove(self.c("RG", "MSGS", name))

        def config(values):
            return lambda: harness.write_file(os.path.join(self.main, "rgarch.cfg"), values)

        empty_msgs = VALUES[:5] + [""] + VALUES[6:]
        by_hand = "".join(f"  {value}\r\n" for value in VALUES).encode()  # archset reads it
        cases = [
            # (what, before the night, hook after a step, stderr, statuses)
            ("an empty source folder", empty_folder, None,
             [f"failed (status 12): {MSG_STEP}", "missing on the medium: A:\\BBSMSG.ZIP"],
             ["0", "12"] + ["0"] * 7),
            ("an empty configured value", config(harness.config_records(empty_msgs)), None,
             ['failed (status 12): PKZIP.EXE -EX "A:\\BBSMSG.ZIP" "\\*.*"',
              "missing on the medium: A:\\BBSMSG.ZIP"],
             ["0", "12"] + ["0"] * 7),
            ("a missing source folder", lambda: shutil.rmtree(self.c("RG", "PROTOCOL")), None,
             [f"failed (status 2): {PROT_STEP}", "missing on the medium: A:\\BBSPROT.ZIP"],
             ["0"] * 6 + ["2"] + ["0"] * 2),
            ("an archive removed after the run", None,
             (LAST_STEP, [f"os.remove({self.a('BBSDATA.ZIP')!r})"]),
             ["missing on the medium: A:\\BBSDATA.ZIP"], ["0"] * 9),
            ("an archive damaged after the run", None,
             (LAST_STEP, [f"damage({self.a('BBSMAIN.ZIP')!r})"]),
             ["bad on the medium (PKUNZIP -T status 5): A:\\BBSMAIN.ZIP"], ["0"] * 9),
            ("the program and the configuration removed after the run", None,
             (LAST_STEP, [f"os.remove({self.a('archset')!r})",
                          f"os.remove({self.a('rgarch.cfg')!r})"]),
             ["missing on the medium: A:\\ARCHSET.EXE", "missing on the medium: A:\\RGARCH.CFG"],
             ["0"] * 9),
            ("the program and the configuration changed on the medium after the run", None,
             (LAST_STEP, [f"open({self.a('archset')!r}, 'r+b').write(b'#!')",
                          f"open({self.a('rgarch.cfg')!r}, 'ab').write(b'\\x1a')"]),
             ["not the same on the medium: A:\\ARCHSET.EXE",
              "not the same on the medium: A:\\RGARCH.CFG"], ["0"] * 9),
            ("no rgarch.cfg", lambda: os.remove(os.path.join(self.main, "rgarch.cfg")), None,
             ["rgarch.cfg cannot be read: the medium is not checked",
              "the backup ran 0 of its 9 commands"], []),
            ("an rgarch.cfg written by hand", config(by_hand), None,
             ["rgarch.cfg is not seven records, each a value between double quotes and CR LF: "
              "the medium is not checked"], ["0"] * 9),
        ]
        for what, before, hook, stderr, statuses in cases:
            with self.subTest(what):
                shutil.rmtree(self.drive_c)
                shutil.rmtree(self.drive_a)
                os.makedirs(self.drive_a)
                self.board(size=30_000)
                if before:
                    before()
                log = os.path.join(self.top, what.replace(" ", "-") + ".log")
                extra = dict(COMSPEC=self.hooked(*hook)) if hook else {}
                night = self.nightly(ARCHSET_LOG=log, **extra)
                self.assertEqual(night.returncode, 1, night.stdout)
                self.assertEqual(night.stderr.decode(),
                                 "".join(f"archset-nightly: {line}\n" for line in stderr))
                lines = log_lines(log) if os.path.exists(log) else []
                self.assertEqual([status for _, status, _ in lines], statuses)

    def test_the_drive_is_read_from_rgarch_cfg_only_as_the_editor_writes_it(self):
        """Through a stand-in interpreter that records each command line and
        finds nothing: the checks' lines show the drive that was read."""
        record = os.path.join(self.top, "commands")
        comspec = harness.write_file(os.path.join(self.top, "record"), (
            f"#!/bin/sh\nprintf '%s\\n' \"$2\" >> {record}\nexit 2\n").encode())
        os.chmod(comspec, 0o755)
        dirs = ["C:\\RG", " C:\\R, G ", "", "C:\\RG\r\nX", "\t", "C:\\RG\\MSGS"]

        def records(*values):
            return b"".join(b'"' + v + b'"\r\n' for v in values)

        editor = [d.encode() for d in dirs]
        not_records = ("rgarch.cfg is not seven records, each a value between double quotes and "
                       "CR LF: the medium is not checked")
        not_letter = ("rgarch.cfg names a target drive that is not a letter: "
                      "the medium is not checked")
        cases = [
            # (rgarch.cfg, the drive read, or the report)
            (records(*editor, b"A"), "A"),
            (records(*editor, b"q"), "Q"),
            (records(*editor, b"Z"), "Z"),
            (records(*editor[:6]), not_records),
            (records(*editor, b"A", b"B"), not_records),
            (records(*editor, b"A")[:-2], not_records),
            (records(*editor, b"A")[:-1], not_records),
            (records(*editor, b"A").replace(b"\r\n", b"\n"), not_records),
            (records(*editor, b"A") + b"\x1a", not_records),
            (records(*editor, b"A") + b" ", not_records),
            (b"".join(v + b"\r\n" for v in editor + [b"A"]), not_records),
            (records(b"C:\\R\0G", *editor[1:], b"A"), not_records),
            (records(b"C:\\R\x1aG", *editor[1:], b"A"), not_records),
            (records(b'C:\\R"G', *editor[1:], b"A"), not_records),
            (records(*editor, b"A").replace(b"\r\n", b"\r\n\r\n", 1), not_records),
            (b"", not_records),
            (records(*editor, b""), not_letter),
            (records(*editor, b"A:"), not_letter),
            (records(*editor, b"AB"), not_letter),
            (records(*editor, b"1"), not_letter),
            (records(*editor, b"\x8e"), not_letter),  # a capital in the DOS code page
            (records(*editor, b" A"), not_letter),
        ]
        for config, read in cases:
            with self.subTest(config=config):
                harness.write_file(os.path.join(self.main, "rgarch.cfg"), config)
                if os.path.exists(record):
                    os.remove(record)
                night = self.nightly(COMSPEC=comspec)
                self.assertEqual(night.returncode, 1)
                lines = (harness.read_file(record).decode("latin-1").split("\n")
                         if os.path.exists(record) else [])
                # The checks' lines, not archset's (whose COPY quotes the drive).
                checks = [line for line in lines if re.match(r"PKUNZIP -T |COPY .*MEDIUM$", line)]
                ran = "archset-nightly: the backup ran 0 of its 9 commands\n"
                if len(read) == 1:
                    spare = "Y" if read == "Z" else "Z"  # the copies' drive is another
                    files = ARCHIVES + ["ARCHSET.EXE", "RGARCH.CFG"]
                    self.assertEqual(night.stderr.decode(), ran + "".join(
                        f"archset-nightly: missing on the medium: {read}:\\{name}\n"
                        for name in files))
                    self.assertEqual(checks, [f"PKUNZIP -T {read}:\\{name}" for name in ARCHIVES] +
                                     [f"COPY {read}:\\{name} {spare}:\\MEDIUM"
                                      for name in ("ARCHSET.EXE", "RGARCH.CFG")])
                else:
                    self.assertEqual(night.stderr.decode(), f"archset-nightly: {read}\n" + ran)
                    self.assertEqual(checks, [])

    def test_a_full_scratch_folder_is_said_and_not_taken_for_a_bad_medium(self):
        """The program, copied off the medium to be checked, does not fit in
        a scratch folder of 64 KiB; the configuration file does."""
        scratch = self.mkdir("tmp")
        self.tmpfs(scratch, "64k")
        self.board(size=30_000)
        self.assertGreater(os.path.getsize(os.path.join(self.main, "archset")), 64 * 1024)
        log = os.path.join(self.top, "status.log")
        night = self.nightly(ARCHSET_LOG=log, TMPDIR=scratch)
        self.assertEqual(night.returncode, 1, night.stdout)
        self.assertEqual(night.stderr, b"archset-nightly: no room in the scratch folder to "
                                       b"check A:\\ARCHSET.EXE\n")
        self.assertEqual([status for _, status, _ in log_lines(log)], ["0"] * 9)
        self.assertEqual(os.listdir(scratch), [])

    def test_two_nights_on_one_log_at_once_each_judge_only_their_own_lines(self):
        """The first night is held after its fourth step while the second,
        on another board whose protocols folder is gone, runs whole: the
        log holds the second's lines between the first's."""
        log = os.path.join(self.top, "status.log")
        self.board(size=30_000)
        other_a, other_c = self.mkdir("other-a"), self.mkdir("other-c")
        write_board(other_c, 30_000)
        shutil.rmtree(os.path.join(other_c, "RG", "PROTOCOL"))
        shutil.copy2(harness.binary("archset"), os.path.join(other_c, "RG", "archset"))
        harness.write_file(os.path.join(other_c, "RG", "rgarch.cfg"),
                           harness.config_records(VALUES))
        ready, gate, comspec = self.holding(DATA_STEP)

        first = self.held_night(ready, env=self.nightly_env(ARCHSET_LOG=log, COMSPEC=comspec))
        second = self.nightly(cwd=os.path.join(other_c, "RG"), drive_a=other_a, drive_c=other_c,
                              ARCHSET_LOG=log)
        with open(gate, "w"):
            pass  # lets the first night go on
        out, err = first.communicate(timeout=60)

        self.assertEqual((first.returncode, err), (0, b""), out)
        self.assertEqual(second.returncode, 1, second.stdout)
        self.assertEqual(second.stderr.decode(),
                         f"archset-nightly: failed (status 2): {PROT_STEP}\n"
                         "archset-nightly: missing on the medium: A:\\BBSPROT.ZIP\n")
        lines = log_lines(log)
        runs = [run for run, _, _ in lines]
        self.assertNotEqual(runs[0], runs[4])
        self.assertEqual(runs, [runs[0]] * 4 + [runs[4]] * 9 + [runs[0]] * 5)
        self.assertEqual([status for _, status, _ in lines],
                         ["0"] * 4 + ["0"] * 6 + ["2"] + ["0"] * 2 + ["0"] * 5)

    def test_a_night_ended_by_sigterm_leaves_nothing_behind(self):
        """SIGTERM to the whole job, as systemd stops a service, while the
        backup runs: the night ends by it, and its scratch folder (its
        private log) is gone."""
        self.board(size=30_000)
        scratch = self.mkdir("tmp")
        ready, _, comspec = self.holding(DATA_STEP)
        night = self.held_night(ready, env=self.nightly_env(COMSPEC=comspec, TMPDIR=scratch))
        self.assertEqual(len(os.listdir(scratch)), 1)
        os.killpg(night.pid, signal.SIGTERM)
        _, err = night.communicate(timeout=60)
        self.assertEqual(night.returncode, 128 + signal.SIGTERM, err)
        self.assertEqual(os.listdir(scratch), [])

    def test_a_log_that_cannot_be_written_is_said_and_the_status_stays(self):
        for name in ("ARCHSET_LOG", "DOSCMD_LOG"):
            with self.subTest(name):
                new = self.a("NEW" + name[0])
                line = "MD A:\\NEW" + name[0]
                run = harness.run([harness.binary("doscmd"), "/C", line], cwd=self.drive_c,
                                  env=self.env(**{name: os.path.join(self.top, "none", "log")}))
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stderr,
                                 f"doscmd: the log that {name} names cannot be written\n".encode())
                self.assertTrue(os.path.isdir(new))

    def test_archset_log_wins_and_a_run_that_is_not_an_identity_is_not_written(self):
        new, old = os.path.join(self.top, "new.log"), os.path.join(self.top, "old.log")
        runs = [("nightly-1-2-3", "nightly-1-2-3"), ("x" * 64, "x" * 64), ("x" * 65, None),
                ("two words", None), ("a]b", None), ("", None)]
        for given, logged in runs:
            run = harness.run([harness.binary("doscmd"), "/C", "MD A:\\X"], cwd=self.drive_c,
                              env=self.env(ARCHSET_LOG=new, DOSCMD_LOG=old, ARCHSET_RUN=given))
            self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertFalse(os.path.exists(old))
        self.assertEqual(log_lines(new), [(logged, "0", "MD A:\\X") for _, logged in runs])


class MountGuard(Board):
    def test_a_guarded_drive_is_used_only_while_its_medium_is_mounted(self):
        floppy = self.a("floppy")
        os.makedirs(floppy)
        harness.write_file(os.path.join(floppy, "OLD.ZIP"), b"on the root disk")
        env = self.env(DOSDRIVE_A=floppy, DOSDRIVE_A_MOUNT="required")
        delete = [harness.binary("doscmd"), "/C", 'DEL "A:\\*.ZIP"']

        self.tmpfs(floppy, "1440k")
        harness.write_file(os.path.join(floppy, "OLD.ZIP"), b"on the floppy")
        run = harness.run(delete, cwd=self.drive_c, env=env)
        self.assertEqual((run.returncode, run.stdout), (0, b""))
        self.assertEqual(os.listdir(floppy), [])

        self.unmount()
        for line in ['DEL "A:\\*.ZIP"', 'MD "A:\\NEW"', 'COPY "C:\\X" "A:"']:
            run = harness.run([harness.binary("doscmd"), "/C", line], cwd=self.drive_c, env=env)
            self.assertEqual((run.returncode, run.stdout), (3, b"Drive not ready\r\n"), line)
        self.assertEqual(os.listdir(floppy), ["OLD.ZIP"])
        self.assertEqual(harness.read_file(os.path.join(floppy, "OLD.ZIP")), b"on the root disk")


if __name__ == "__main__":
    harness.main()
