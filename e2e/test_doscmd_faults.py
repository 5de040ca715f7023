"""End-to-end tests of doscmd under real faults: a full disk (a small
tmpfs), the archiver or doscmd itself ended by a signal, a damaged archive,
a closed output, a folder of 100,000 files, a configuration file locked by
its editor or reached through a symbolic link. Each case checks the three
things a sysop relies on: the target holds what it held before, byte for
byte, or exactly the complete new files; nothing is left in `.doscmd-*` or
`zi*`; the message and the exit status tell what happened."""

import os
import random
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

IS_ROOT = os.geteuid() == 0


def incompressible(size, seed):
    return random.Random(seed).randbytes(size)


def children(pid):
    """The process ids of pid's children."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except (OSError, IndexError):
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


def wait_until(predicate, timeout=20.0, what="a condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(0.005)
    raise AssertionError(f"timed out waiting for {what}")


def bytes_below(folder):
    total = 0
    for top, _, files in os.walk(folder):
        for name in files:
            try:
                total += os.lstat(os.path.join(top, name)).st_size
            except OSError:
                pass
    return total


class Faults(harness.ScratchDrives, unittest.TestCase):
    def setUp(self):
        self.make_doscmd_drives("floppy", "bbs")
        self.mounted = []
        self.addCleanup(self.unmount)
        self.answers = harness.write_file(os.path.join(self.top, "answers"), b"A\n")
        # The fixture: a message folder with files the archive replaces.
        self.msgs = self.mkdir("bbs", "MSGS")
        harness.write_file(os.path.join(self.msgs, "GENERAL.MSG"), b"the good old messages\r\n" * 100)
        harness.write_file(os.path.join(self.msgs, "KEEP.DAT"), b"not in the archive")

    # -- helpers ---------------------------------------------------------

    def start(self, line, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE):
        return subprocess.Popen([self.doscmd, "/C", line], cwd=self.drive_a, env=self.env,
                                stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                start_new_session=True)

    def dos(self, line, stdin=b""):
        """Runs doscmd; (exit status, output)."""
        result = subprocess.run([self.doscmd, "/C", line], cwd=self.drive_a, env=self.env,
                                input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=120, start_new_session=True)
        return result.returncode, result.stdout

    def snapshot(self, folder):
        """Every entry below folder: its kind and its bytes."""
        found = {}
        for top, dirs, files in os.walk(folder):
            for name in dirs + files:
                path = os.path.join(top, name)
                st = os.lstat(path)
                found[os.path.relpath(path, folder)] = (
                    harness.read_file(path) if stat.S_ISREG(st.st_mode) else stat.S_IFMT(st.st_mode))
        return found

    def assert_nothing_left(self, *folders):
        for folder in folders:
            for top, dirs, files in os.walk(folder):
                for name in dirs + files:
                    self.assertFalse(name.startswith(".doscmd-") or name.startswith("zi"),
                                     os.path.join(top, name))

    def archive(self, name, files, method=zipfile.ZIP_DEFLATED):
        with zipfile.ZipFile(self.a(name), "w", method) as z:
            for entry, data in files.items():
                z.writestr(entry, data)
        return self.a(name)

    def tmpfs(self, folder, size="1m"):
        """A small file system on folder, for as long as the case runs."""
        if not IS_ROOT:
            self.skipTest("a full disk needs a tmpfs mount, which needs root")
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                               capture_output=True)
        if mount.returncode != 0:  # root without the right to mount, as in a container
            self.skipTest("a full disk needs a tmpfs mount, which failed: "
                          + mount.stderr.decode(errors="replace").strip())
        self.mounted.append(folder)

    def unmount(self):
        while self.mounted:
            subprocess.run(["umount", "-l", self.mounted.pop()], check=True)

    def child_of(self, process, name):
        """The archiver doscmd started, once it runs."""
        def find():
            for pid in children(process.pid):
                try:
                    with open(f"/proc/{pid}/comm") as f:
                        if f.read().strip() == name:
                            return pid
                except OSError:
                    pass
            return None
        return wait_until(find, what=f"{name} to start")

    def work_folder(self, folder):
        return wait_until(lambda: next((os.path.join(folder, n) for n in os.listdir(folder)
                                        if n.startswith(".doscmd-")), None),
                          what="the work folder")

    def once_writing(self, archiver, work_in, number, to_doscmd=False):
        """A fault for a running command: once `archiver` (None: doscmd's
        own archiver, in its process) has written into its work folder in
        `work_in`, the signal `number` goes to it, or to doscmd itself."""
        def send(process):
            pid = self.child_of(process, archiver) if archiver else process.pid
            wait_until(lambda: bytes_below(self.work_folder(work_in)) > 0,
                       what=f"{archiver or 'the archiver'}'s output")
            os.kill(process.pid if to_doscmd else pid, number)
        return send

    # -- restore ---------------------------------------------------------

    def test_a_failed_restore_changes_nothing_and_says_why(self):
        big = {"GENERAL.MSG": b"new messages\r\n" * 100, "NEW.MSG": b"a new file",
               "HUGE.DAT": incompressible(1_500_000, 1)}
        zeros_zip = os.path.join(self.top, "zeros.zip")

        def zeros():
            """BBSMSG.ZIP holding 400 MB of zero bytes, which take a while to
            write; deflated once, copied for each case."""
            if not os.path.exists(zeros_zip):
                os.replace(self.archive("BBSMSG.ZIP", {"GENERAL.MSG": b"new messages\r\n" * 100,
                                                       "ZEROS.DAT": bytes(400_000_000)}),
                           zeros_zip)
            shutil.copyfile(zeros_zip, self.a("BBSMSG.ZIP"))

        def damaged():
            path = self.archive("BBSMSG.ZIP", {"GENERAL.MSG": incompressible(200_000, 2),
                                               "NEW.MSG": b"a new file"}, zipfile.ZIP_STORED)
            with zipfile.ZipFile(path) as z:
                offset = z.getinfo("GENERAL.MSG").header_offset + 30 + len("GENERAL.MSG")
            with open(path, "r+b") as f:
                f.seek(offset + 100_000)
                f.write(b"\xff\xfe\xfd\xfc")

        def full_disk():
            self.tmpfs(self.msgs)
            harness.write_file(os.path.join(self.msgs, "GENERAL.MSG"), b"the good old messages\r\n")
            self.archive("BBSMSG.ZIP", big)

        def signal_doscmd(number, work_in=self.msgs):
            return self.once_writing(None, work_in, number, to_doscmd=True)

        empty = self.mkdir("bbs", "EMPTY")
        cases = [
            # name, preparation, what to do while it runs, message, status[, target]
            ("damaged archive", damaged, None,
             b"Archive damaged - BBSMSG.ZIP not extracted\r\n", 5),
            # Into an empty folder the work is beside it, to take its place.
            ("damaged archive into an empty folder", damaged, None,
             b"Archive damaged - BBSMSG.ZIP not extracted\r\n", 5, "EMPTY"),
            ("break, into an empty folder", zeros, signal_doscmd(signal.SIGINT, self.drive_c),
             b"Interrupted - BBSMSG.ZIP not extracted\r\n", -signal.SIGINT, "EMPTY"),
            ("full disk", full_disk, None,
             b"Insufficient disk space - BBSMSG.ZIP not extracted\r\n", 4),
            ("SIGTERM", zeros, signal_doscmd(signal.SIGTERM),
             b"Interrupted - BBSMSG.ZIP not extracted\r\n", -signal.SIGTERM),
            ("SIGHUP", zeros, signal_doscmd(signal.SIGHUP),
             b"Interrupted - BBSMSG.ZIP not extracted\r\n", -signal.SIGHUP),
            ("break", zeros, signal_doscmd(signal.SIGINT),
             b"Interrupted - BBSMSG.ZIP not extracted\r\n", -signal.SIGINT),
            ("Ctrl-\\", zeros, signal_doscmd(signal.SIGQUIT),
             b"Interrupted - BBSMSG.ZIP not extracted\r\n", 128 + signal.SIGQUIT),
        ]
        for name, prepare, during, message, status, *target in cases:
            with self.subTest(name):
                prepare()
                target = (target or ["MSGS"])[0]
                before = self.snapshot(self.drive_c)
                # Every existing file would be replaced: the answer is All.
                with open(self.answers, "rb") as answers:
                    process = self.start(f'PKUNZIP BBSMSG.ZIP "C:\\{target}"', stdin=answers)
                if during:
                    during(process)
                out, err = process.communicate(timeout=120)
                self.assertEqual(out, message, err)
                self.assertEqual(process.returncode, status)
                self.assertEqual(self.snapshot(self.drive_c), before)
                self.assert_nothing_left(self.drive_c, self.drive_a)
                self.unmount()
                os.remove(self.a("BBSMSG.ZIP"))

    def test_a_closed_output_stops_nothing_half_way(self):
        files = {"F%04d.MSG" % i: b"message %d\r\n" % i for i in range(3000)}
        self.archive("BBSMSG.ZIP", files)
        reader, writer = os.pipe()
        os.close(reader)  # whoever read the output is gone before doscmd writes
        process = self.start('PKUNZIP BBSMSG.ZIP "C:\\MSGS"', stdout=writer)
        os.close(writer)
        process.wait(timeout=60)
        self.assertEqual(process.returncode, 0)
        for name, data in files.items():
            self.assertEqual(harness.read_file(os.path.join(self.msgs, name)), data)
        self.assert_nothing_left(self.msgs)

    def test_work_that_a_killed_doscmd_left_is_removed_by_the_next_run(self):
        self.archive("BBSMSG.ZIP", {"ZEROS.DAT": bytes(300_000_000)})
        process = self.start('PKUNZIP BBSMSG.ZIP "C:\\MSGS"')
        work = self.work_folder(self.msgs)
        wait_until(lambda: bytes_below(work) > 0, what="the restore's work")
        os.kill(process.pid, signal.SIGKILL)
        process.communicate(timeout=30)
        # It leaves its work behind.
        self.assertTrue(os.path.isdir(work))

        # A run that works in another folder leaves it alone; the next one
        # into this folder removes it, and only it.
        harness.write_file(os.path.join(self.msgs, ".doscmd-notours.txt"), b"a user's file")
        self.archive("SMALL.ZIP", {"NEW.MSG": b"new"})
        self.assertEqual(self.dos('PKUNZIP SMALL.ZIP "C:\\MSGS"'),
                         (0, b"  Extracting: NEW.MSG\r\n"))
        self.assertFalse(os.path.exists(work))
        self.assertTrue(os.path.exists(os.path.join(self.msgs, ".doscmd-notours.txt")))
        os.remove(os.path.join(self.msgs, ".doscmd-notours.txt"))
        self.assert_nothing_left(self.msgs)

    # -- backup ----------------------------------------------------------

    def test_a_failed_backup_keeps_the_old_archive_and_leaves_nothing(self):
        harness.write_file(os.path.join(self.msgs, "BIG.DAT"), incompressible(30_000_000, 3))

        kill_doscmd = self.once_writing(None, self.drive_a, signal.SIGKILL)

        def signal_doscmd(number):
            return self.once_writing(None, self.drive_a, number, to_doscmd=True)

        def old_archive():
            self.archive("BBSMSG.ZIP", {"OLD.MSG": b"the old backup"})

        def full_disk():
            self.tmpfs(self.drive_a)
            old_archive()

        cases = [
            # Killed outright, it leaves its marked work, which the next
            # command that reads the drive removes.
            ("doscmd killed", None, kill_doscmd, None, -signal.SIGKILL),
            ("SIGTERM", None, signal_doscmd(signal.SIGTERM),
             b"Interrupted - BBSMSG.ZIP not made\r\n", -signal.SIGTERM),
            ("break", None, signal_doscmd(signal.SIGINT),
             b"Interrupted - BBSMSG.ZIP not made\r\n", -signal.SIGINT),
            ("full disk", full_disk, None,
             b"Insufficient disk space - BBSMSG.ZIP not made\r\n", 4),
        ]
        for name, prepare, during, message, status in cases:
            with self.subTest(name):
                (prepare or old_archive)()
                before = self.snapshot(self.drive_a)
                process = self.start('PKZIP.EXE -EX "A:\\BBSMSG.ZIP" "C:\\MSGS\\*.*"')
                if during:
                    during(process)
                out, err = process.communicate(timeout=120)
                lines = out.split(b"\r\n")
                self.assertEqual(process.returncode, status)
                if message is None:
                    self.assertEqual(self.dos("PKUNZIP -T A:\\BBSMSG.ZIP"),
                                     (0, b"No errors - BBSMSG.ZIP\r\n"))
                else:
                    self.assertTrue(all(l.startswith(b"  Adding: ") for l in lines[:-2]), out)
                    self.assertEqual(lines[-2] + b"\r\n", message, err)
                self.assertEqual(self.snapshot(self.drive_a), before)
                self.assert_nothing_left(self.drive_a)
                self.unmount()

    def test_a_source_that_cannot_be_read_is_left_out_and_named(self):
        if not IS_ROOT:
            self.skipTest("an unreadable file needs another user than root to try it")
        secret = harness.write_file(os.path.join(self.msgs, "SECRET.DAT"), b"x")
        os.chmod(secret, 0)
        for folder in (self.top, self.drive_a, self.drive_c, self.msgs):
            os.chmod(folder, 0o777)
        for name in os.listdir(self.msgs):
            os.chmod(os.path.join(self.msgs, name), 0o644 if name != "SECRET.DAT" else 0)
        result = subprocess.run(
            ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self.doscmd, "/C",
             'PKZIP -EX "A:\\BBSMSG.ZIP" "C:\\MSGS\\*.*"'], cwd=self.drive_a, env=self.env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        # It costs only itself: the archive of the others is made.
        self.assertTrue(result.stdout.endswith(b"  Not saved: SECRET.DAT (cannot be read)\r\n"),
                        result.stdout)
        self.assertEqual(result.returncode, 3)
        self.assertEqual(os.listdir(self.drive_a), ["BBSMSG.ZIP"])
        with zipfile.ZipFile(self.a("BBSMSG.ZIP")) as z:
            self.assertEqual(sorted(z.namelist()), ["GENERAL.MSG", "KEEP.DAT"])

    def test_a_folder_of_100000_files_is_archived_and_restored(self):
        # The names alone are more than ARG_MAX (2 MiB) on a command line.
        folder = self.mkdir("bbs", "HUGE")
        names = ["MESSAGE-%06d-with-a-long-name.MSG" % i for i in range(100_000)]
        for name in names:
            os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644))
        status, out = self.dos('PKZIP -EX "A:\\HUGE.ZIP" "C:\\HUGE\\*.*"')
        self.assertEqual(status, 0, out[-300:])
        self.assertEqual(out.count(b"  Adding: "), len(names))
        with zipfile.ZipFile(self.a("HUGE.ZIP")) as z:
            self.assertEqual(sorted(z.namelist()), names)
        self.assert_nothing_left(self.drive_a)

        # Into an empty folder: the work folder, filled, takes its place, with
        # the permissions the folder had.
        target = self.mkdir("bbs", "BACK")
        os.chmod(target, 0o751)
        status, out = self.dos('PKUNZIP HUGE.ZIP "C:\\BACK"')
        self.assertEqual(status, 0, out[-300:])
        self.assertEqual(out.count(b"  Extracting: "), len(names))
        self.assertEqual(sorted(os.listdir(target)), names)
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o751)
        self.assert_nothing_left(self.drive_c)

    # -- COPY ------------------------------------------------------------

    def test_copy_of_the_configuration(self):
        main = self.mkdir("bbs", "RG")
        elsewhere = self.mkdir("bbs", "CONF")
        outside = self.mkdir("outside")
        config = b'"C:\\RG"\r\n' * 7
        harness.write_file(os.path.join(elsewhere, "real.cfg"), config)
        harness.write_file(os.path.join(outside, "rgarch.cfg"), b"outside the drive")
        old = b"the backup's old configuration"

        def locked():
            path = harness.write_file(os.path.join(main, "rgarch.cfg"), b"half writ")
            holder = subprocess.Popen(["flock", path, "sleep", "30"])
            self.addCleanup(holder.wait)
            self.addCleanup(holder.kill)
            wait_until(lambda: any(f"{os.stat(path).st_ino}" in line
                                   for line in open("/proc/locks")), what="the editor's lock")

        cases = [
            ("held by its editor", locked, (3, b"Sharing violation - rgarch.cfg\r\n"
                                               b"        0 File(s) copied\r\n"), old),
            ("a link inside the drive",
             lambda: os.symlink("../CONF/real.cfg", os.path.join(main, "rgarch.cfg")),
             (0, b"        1 File(s) copied\r\n"), config),
            ("an absolute link inside the drive",
             lambda: os.symlink(os.path.join(elsewhere, "real.cfg"),
                                os.path.join(main, "rgarch.cfg")),
             (0, b"        1 File(s) copied\r\n"), config),
            ("a link out of the drive",
             lambda: os.symlink(os.path.join(outside, "rgarch.cfg"),
                                os.path.join(main, "rgarch.cfg")),
             (3, b"Link leads outside the drive - rgarch.cfg\r\n        0 File(s) copied\r\n"),
             old),
        ]
        for name, prepare, result, on_a in cases:
            with self.subTest(name):
                harness.write_file(self.a("RGARCH.CFG"), old)
                prepare()
                got = subprocess.run([self.doscmd, "/C", 'COPY RGARCH.CFG "A:"'], cwd=main,
                                     env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, timeout=60)
                self.assertEqual((got.returncode, got.stdout), result)
                self.assertEqual(harness.read_file(self.a("RGARCH.CFG")), on_a)
                self.assertEqual(sorted(os.listdir(self.drive_a)), ["RGARCH.CFG"])
                os.remove(os.path.join(main, "rgarch.cfg"))

    def test_a_copy_killed_outright_is_removed_by_the_next_copy(self):
        main = self.mkdir("bbs", "RG")
        harness.write_file(os.path.join(main, "rgarch.cfg"), b"config")
        # What a COPY killed half way leaves beside its target.
        partial = harness.write_file(self.a(".doscmd-Ab12Cd"), b"half a cop")
        status = subprocess.run([self.doscmd, "/C", 'COPY RGARCH.CFG "A:"'], cwd=main,
                                env=self.env, stdout=subprocess.DEVNULL).returncode
        self.assertEqual(status, 0)
        self.assertFalse(os.path.exists(partial))
        self.assertEqual(os.listdir(self.drive_a), ["rgarch.cfg"])

    # -- on a terminal ---------------------------------------------------

    def test_a_failure_on_a_terminal_waits_for_a_key(self):
        harness.write_file(self.a("BBSMSG.ZIP"), b"PK but no archive at all")
        term = harness.Terminal([self.doscmd, "/C", 'PKUNZIP BBSMSG.ZIP "C:\\MSGS"'],
                                cwd=self.drive_a, env=self.env)
        term.wait_for_text("Press any key to continue . . .")
        term.settle()
        self.assertIsNone(term.child.exitstatus)
        self.assertTrue(term.child.isalive())
        term.send("x")
        self.assertEqual(term.wait_exit(), 5)
        self.assertIn("Archive damaged - BBSMSG.ZIP not extracted", term.lines()[0])
        # A success does not wait.
        self.archive("GOOD.ZIP", {"NEW.MSG": b"new"})
        term = harness.Terminal([self.doscmd, "/C", 'PKUNZIP GOOD.ZIP "C:\\MSGS"'],
                                cwd=self.drive_a, env=self.env)
        self.assertEqual(term.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
