"""Nightly backups as a sysop runs them: the installed (stripped) program
backs a board of about a megabyte up onto a 1.44 MB medium and the copy on
that medium restores it; each new archive is read back before it replaces
one; the status log and archset-nightly tell a failed night from a good
one; a guarded drive whose medium is not mounted is left alone."""

import os
import random
import re
import shutil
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
LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (\d+) (.*)$")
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

        backup = harness.run([os.path.join(self.main, "archset"), "/B"], cwd=self.main,
                             env=self.env(DOSCMD_LOG=log))
        self.assertEqual(backup.returncode, 0, backup.stderr)
        self.assertEqual([status for status, _ in log_lines(log)], ["0"] * 9, backup.stdout)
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
        self.assertEqual([status for status, _ in log_lines(log)[9:]], ["0"] * 14, restore.stdout)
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


class Nightly(Board):
    def nightly(self, **extra):
        env = self.env(PATH=f"{harness.BINARY_DIR}:/usr/bin:/bin", **extra)
        del env["COMSPEC"]  # doscmd from the PATH
        return harness.run(["sh", NIGHTLY], cwd=self.main, env=env)

    def test_a_failed_step_fails_the_night_and_is_named(self):
        self.board(size=30_000)
        shutil.rmtree(self.c("RG", "PROTOCOL"))
        log = os.path.join(self.top, "status.log")

        night = self.nightly(DOSCMD_LOG=log)
        self.assertEqual(night.returncode, 1, night.stderr)
        # The first DEL found nothing on the empty medium: no failure.
        self.assertEqual(night.stderr.decode(), "archset-nightly: failed (status 2): "
                         'PKZIP.EXE -EX "A:\\BBSPROT.ZIP" "C:\\RG\\PROTOCOL\\*.*"\n')
        self.assertIn(b"Path not found\r\n", night.stdout)  # archset's output as ever
        statuses = log_lines(log)
        self.assertEqual(statuses[0], ("0", 'DEL "A:\\*.ZIP"'))
        self.assertEqual([s for s, _ in statuses], ["0"] * 6 + ["2"] + ["0"] * 2)

        # The next night, with the folder back, counts only its own lines.
        # (An empty folder would be a failure: no files to add.)
        os.makedirs(self.c("RG", "PROTOCOL"))
        harness.write_file(self.c("RG", "PROTOCOL", "ZMODEM.CFG"), b"zmodem\r\n")
        night = self.nightly(DOSCMD_LOG=log)
        self.assertEqual((night.returncode, night.stderr), (0, b""))
        self.assertEqual(len(log_lines(log)), 18)

        # Without its configuration, the backup runs no command at all.
        os.remove(os.path.join(self.main, "rgarch.cfg"))
        night = self.nightly()
        self.assertEqual(night.returncode, 1)
        self.assertEqual(night.stderr, b"archset-nightly: the backup ran 0 of its 9 commands\n")

    def test_a_log_that_cannot_be_written_is_said_and_the_status_stays(self):
        run = harness.run([harness.binary("doscmd"), "/C", "MD A:\\NEW"], cwd=self.drive_c,
                          env=self.env(DOSCMD_LOG=os.path.join(self.top, "none", "log")))
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, b"doscmd: the log that DOSCMD_LOG names cannot be written\n")
        self.assertTrue(os.path.isdir(self.a("NEW")))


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
