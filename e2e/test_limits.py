"""The limits and odd files a host really produces: a file-size limit, a
configuration file that is no file, a closed output, a huge window and too
little memory. Every one ends the run in order with exit code 0."""

import os
import re
import signal
import subprocess
import unittest

import harness

BANNER = "ArchivSet ver1.0 Alpha"
VALUES = ["C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS", "C:\\RG\\PROT",
          "C:\\RG\\MSGS", "A"]
RECORDS = b"".join(b'"' + v.encode() + b'"\r\n' for v in VALUES)
# The path entry pass and the menu's quit, typed on a redirected input.
TYPED = b"".join(v.encode() + b"\r" for v in VALUES) + b"q\r"


def report(message):
    return re.compile("^" + re.escape(message) +
                      r" in module ARCHSET  at address [0-9A-F]{4}:[0-9A-F]{4}$")


def output_lines(result):
    return result.stdout.decode("latin-1").split("\r\n")


# Records every start: its command line, and the signals it starts with
# ignored and blocked (a shell, which changes neither at its start).
LOGGING_STAND_IN = r"""#!/bin/sh
{ printf '%s\t' "$2"; grep -E '^Sig(Ign|Blk):' /proc/$$/status | cut -f2 | tr '\n' '\t'
  echo; } >> "$ARCHSET_LOG"
"""


def logged_starts(log):
    """Each start as (line, ignored mask, blocked mask)."""
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return [(fields[0], int(fields[1], 16), int(fields[2], 16))
                for fields in (line.rstrip("\n").split("\t") for line in f)]


def stand_in(folder):
    path = harness.write_file(os.path.join(folder, "logcmd"), LOGGING_STAND_IN.encode())
    os.chmod(path, 0o755)
    log = os.path.join(folder, "starts.log")
    return harness.clean_env(COMSPEC=path, ARCHSET_LOG=log), log


class FileSizeLimit(unittest.TestCase):
    def test_the_limit_during_the_entry_pass_is_a_full_disk(self):
        harness.binary("archset")
        with harness.TempDir() as folder:
            result = subprocess.run(
                ["prlimit", "--fsize=30", harness.ARCHSET, "/E"], input=TYPED, cwd=folder,
                env=harness.clean_env(), capture_output=True, timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            out = output_lines(result)
            self.assertTrue(any(report("Disk full").match(line) for line in out), out)
            # The values stored before the one that did not fit, whole, and
            # no new file left beside them.
            stored = RECORDS[:RECORDS.index(b"\r\n", RECORDS.index(b"\r\n") + 2) + 2]
            self.assertEqual(harness.read_file(os.path.join(folder, "rgarch.cfg")), stored)
            self.assertEqual(os.listdir(folder), ["rgarch.cfg"])


class NotAFile(unittest.TestCase):
    def test_anything_but_a_regular_file_is_refused_at_once(self):
        harness.binary("archset")
        cases = [
            ("FIFO", lambda path: os.mkfifo(path), "File not found"),
            ("link to /dev/zero", lambda path: os.symlink("/dev/zero", path), "File not found"),
            ("directory", lambda path: os.mkdir(path), "Path/File access error"),
        ]
        for name, make, message in cases:
            with self.subTest(name), harness.TempDir() as folder:
                make(os.path.join(folder, "rgarch.cfg"))
                for option in ("/B", "/U"):
                    result = harness.run([harness.ARCHSET, option], cwd=folder, timeout=20)
                    self.assertEqual(result.returncode, 0)
                    out = output_lines(result)
                    self.assertEqual(out[:2], [BANNER, ""])
                    self.assertRegex(out[2], report(message))

    def test_a_huge_file_is_read_without_holding_it(self):
        # 400 MB that the reader goes through: NULs (a sparse file) before
        # the first record, which make one field with it; and a value longer
        # than the longest text.
        harness.binary("archset")
        size = 400 * 1000 * 1000
        cases = [
            (b"", RECORDS, None),
            (b"x" * 40000, b"", "Illegal function call"),
        ]
        for head, tail, message in cases:
            with self.subTest(message=message), harness.TempDir() as folder:
                env, log = stand_in(folder)
                with open(os.path.join(folder, "rgarch.cfg"), "wb") as f:
                    f.write(head)
                    f.truncate(size)
                    f.seek(size)
                    f.write(tail)
                result = harness.run([harness.ARCHSET, "/B"], cwd=folder, env=env, timeout=120)
                self.assertEqual(result.returncode, 0)
                out = output_lines(result)
                if message:
                    self.assertRegex(out[2], report(message))
                    self.assertEqual(logged_starts(log), [])
                else:
                    self.assertEqual(out, [BANNER, ""])
                    self.assertEqual(len(logged_starts(log)), 9)


class ClosedOutput(unittest.TestCase):
    def test_a_backup_whose_output_is_closed_issues_every_command(self):
        # As "archset /B | true" when the reader has gone before the banner.
        harness.binary("archset")
        with harness.TempDir() as folder:
            harness.write_file(os.path.join(folder, "rgarch.cfg"), RECORDS)
            env, log = stand_in(folder)
            reader, writer = os.pipe()
            os.close(reader)
            try:
                result = subprocess.run([harness.ARCHSET, "/B"], cwd=folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=writer,
                                        stderr=subprocess.PIPE, timeout=60,
                                        start_new_session=True)
            finally:
                os.close(writer)
            self.assertEqual(result.returncode, 0, result.stderr)
            starts = logged_starts(log)
            self.assertEqual([line for line, _, _ in starts][::8],
                             ['DEL "A:\\*.ZIP"', 'COPY RGARCH.CFG "A:"'])
            self.assertEqual(len(starts), 9)
            # The commands start as the program was started: nothing ignored
            # or blocked (SIGPIPE and SIGXFSZ are the program's own), apart
            # from the C library's own signals 32 and 33, which it keeps.
            library = (1 << 31) | (1 << 32)
            for line, ignored, blocked in starts:
                self.assertEqual((ignored, blocked & ~library), (0, 0), line)


class HugeWindow(unittest.TestCase):
    def test_a_window_beyond_the_model_is_used_as_its_largest(self):
        harness.binary("archset")
        term = harness.Terminal(
            ["/bin/sh", "-c", f"stty rows 65535 cols 65535; exec {harness.ARCHSET} /X"])
        self.assertEqual(term.wait_exit(), 0)
        self.assertIn(b"\x1b[1;999r", term.raw)  # a text area of 999 lines
        self.assertIn(b"/D - Go directly to the config file editor.", term.raw)


# Outcomes a run may have under an address-space limit, by what it ends
# with on standard output.
NORMAL_ENDS = {
    "/B": lambda out: out == [BANNER, ""],
    "/E": lambda out: out[-2:] == ["Start changing at which path (1-6) (Q=Quit)? q", ""],
    "/X": lambda out: out[0] == BANNER and out[-1] == "" and len(out) == 8,
}


def in_order(out):
    """A normal end, the start-up's short report, or a memory report."""
    if out[-3:] == ["", "Out of memory", ""]:
        return True
    return any(report(message).match(line) for line in out
               for message in ("Out of memory", "Out of string space"))


# What the dynamic loader of the interpreter (/bin/true) says when it cannot
# load under the limit.
LOADER_LINES = re.compile(rb"^(/bin/true: .*|cannot allocate TLS data structures for initial "
                          rb"thread)\n$")


def own_errors(result):
    """The run's standard error without the commands' own lines: under a
    limit that a statically linked archset runs in, the interpreter
    (/bin/true, linked dynamically) may fail to load, which the run never
    examines."""
    return b"".join(line for line in result.stderr.splitlines(keepends=True)
                    if not LOADER_LINES.match(line))


class LittleMemory(unittest.TestCase):
    def limited(self, folder, option, kib):
        harness.write_file(os.path.join(folder, "rgarch.cfg"), RECORDS)
        return subprocess.run(["prlimit", f"--as={kib * 1024}", harness.ARCHSET, option],
                              input=TYPED, cwd=folder, capture_output=True, timeout=30,
                              env=harness.clean_env(COMSPEC="/bin/true"))

    def not_loaded(self, folder, option, kib):
        """Below some limit the program is never started: a dynamically
        linked one's loader fails (status 127); a statically linked one is
        killed by the kernel with SIGSEGV while it is being loaded, before
        it could write a byte."""
        result = self.limited(folder, option, kib)
        return result.returncode == 127 or (result.returncode == -signal.SIGSEGV and
                                            result.stdout == b"" and result.stderr == b"")

    def test_every_address_space_limit_ends_the_run_in_order(self):
        # From the smallest limit at which the program loads at all, in 16
        # KiB steps, until the normal end has come sixteen times in a row.
        harness.binary("archset")
        with harness.TempDir() as folder:
            for option, normal in NORMAL_ENDS.items():
                with self.subTest(option=option):
                    kib = 256
                    while self.not_loaded(folder, option, kib):
                        kib += 256
                    kib -= 256
                    while self.not_loaded(folder, option, kib):
                        kib += 16
                    normal_in_a_row = 0
                    top = kib + 16 * 1024
                    while normal_in_a_row < 16 and kib < top:
                        result = self.limited(folder, option, kib)
                        out = output_lines(result)
                        self.assertEqual(result.returncode, 0, (kib, result.stderr))
                        self.assertEqual(own_errors(result), b"", kib)
                        if normal(out):
                            normal_in_a_row += 1
                        else:
                            self.assertTrue(in_order(out), (kib, out))
                            normal_in_a_row = 0
                        kib += 16
                    self.assertEqual(normal_in_a_row, 16, f"no normal end below {top} KiB")
                    # Then samples further up, where a run has room to spare.
                    for kib in range(kib, kib + 8 * 1024, 256):
                        result = self.limited(folder, option, kib)
                        self.assertEqual((result.returncode, own_errors(result)), (0, b""), kib)
                        self.assertTrue(normal(output_lines(result)), kib)


if __name__ == "__main__":
    harness.main()
