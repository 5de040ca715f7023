"""Shared pieces of the end-to-end tests.

A test runs the built programs, either plainly (subprocess) or in a real
pseudo-terminal with a terminal emulator reading the screen back (pexpect
drives the terminal, pyte keeps the screen). Nothing here knows the
program's texts; the tests do.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BINARY_DIR = os.environ.get("ARCHSET_BINARY_DIR") or os.path.join(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build")
SOURCE_DIR = os.environ.get("ARCHSET_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.abspath(__file__)))


def binary(name):
    """The built program name. A program that is not there fails the test:
    a suite whose programs are gone must not pass as skipped."""
    path = os.path.join(BINARY_DIR, name)
    if not os.access(path, os.X_OK):
        raise AssertionError(f"{name} is not built in {BINARY_DIR}")
    return path


ARCHSET = os.path.join(BINARY_DIR, "archset")
DOSCMD = os.path.join(BINARY_DIR, "doscmd")

# pyte's colour names in ANSI order; a bright colour (SGR 90-97) comes back
# as the base name with bold set.
_ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


# The PC text colours the program uses, by their number.
CYAN, LIGHT_GREY, DARK_GREY, LIGHT_CYAN, BRIGHT_WHITE = 3, 7, 8, 11, 15


def pc_colour(char):
    """The PC colour number (0-15) of a pyte cell's foreground."""
    name = char.fg
    if name == "default":
        ansi = 7
    else:
        ansi = _ANSI_NAMES.index(name)
    pc = ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2)
    return pc + (8 if char.bold else 0)


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDRIVE_")}
    env.pop("COMSPEC", None)
    env["TERM"] = "xterm"
    env.update(extra)
    return env


class Terminal:
    """A program running in a pseudo-terminal of the given size, with the
    screen it draws kept by a terminal emulator. Cursor position requests are
    answered as a real terminal would."""

    def __init__(self, argv, rows=25, cols=80, cwd=None, env=None):
        import pexpect
        import pyte

        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = bytearray()
        self.child = pexpect.spawn(argv[0], argv[1:], dimensions=(rows, cols), cwd=cwd,
                                   env=env if env is not None else clean_env())
        self.child.delaybeforesend = None
        self.screen.write_process_input = lambda data: self.child.send(data.encode("latin-1"))
        self.exitstatus = None

    def pump(self, timeout=0.05):
        """Reads what the program wrote within timeout. Returns False at EOF."""
        import pexpect
        try:
            data = self.child.read_nonblocking(65536, timeout=timeout)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def wait_for(self, predicate, timeout=10.0, what="the screen"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return
            if not self.pump(0.05):
                if predicate():
                    return
                break
        raise AssertionError(f"timed out waiting for {what}; screen:\n" + self.dump())

    def wait_for_text(self, text, timeout=10.0):
        self.wait_for(lambda: any(text in line for line in self.lines()), timeout, repr(text))

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        self.child.send(data)

    def settle(self, quiet=0.2, timeout=10.0):
        """Reads until the program has written nothing for `quiet` seconds
        and is asleep (waiting for a key), not merely slow to run on a busy
        machine."""
        deadline = time.monotonic() + timeout
        last = len(self.raw)
        quiet_since = time.monotonic()
        while time.monotonic() < deadline:
            if not self.pump(0.05):
                return
            if len(self.raw) != last:
                last = len(self.raw)
                quiet_since = time.monotonic()
            elif time.monotonic() - quiet_since >= quiet and self._asleep():
                return

    def _asleep(self):
        try:
            with open(f"/proc/{self.child.pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except (OSError, IndexError):
            return True  # gone, or no /proc: the quiet time alone decides
        return state not in ("R", "D")

    def wait_exit(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.pump(0.05):
            if time.monotonic() > deadline:
                raise AssertionError("program did not end; screen:\n" + self.dump())
        self.child.close()
        self.exitstatus = self.child.exitstatus
        self.signalstatus = self.child.signalstatus
        return self.exitstatus

    def lines(self):
        return self.screen.display

    def line(self, number):
        """Line `number`, counted from 1, without trailing blanks."""
        return self.screen.display[number - 1].rstrip()

    def colour(self, line, column):
        """PC colour of the cell at line, column (both from 1)."""
        return pc_colour(self.screen.buffer[line - 1][column - 1])

    def cursor(self):
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def dump(self):
        return "\n".join(f"{i + 1:2}|{line}" for i, line in enumerate(self.lines()))


class TempDir:
    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="archset-e2e-")
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def write_file(path, data=b""):
    """Writes a file, making its folders; returns its path."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def config_records(values):
    """The bytes of rgarch.cfg holding values: one quoted record with CR LF
    per value; a value holding a double quote, which a record cannot carry,
    as an unquoted line (read back whole)."""
    records = b""
    for value in values:
        data = value.encode("latin-1")
        records += (data if b'"' in data else b'"' + data + b'"') + b"\r\n"
    return records


class ScratchDrives:
    """Paths in a test's scratch folder (self.top) and on its drives
    (self.drive_a, self.drive_c), for the tests that map drives."""

    def make_drives(self, drive_a, drive_c):
        """Makes the scratch folder, removed after the test, and the folders
        of drives A: and C: in it, named as given."""
        tmp = TempDir()
        self.top = os.path.realpath(tmp.__enter__())
        self.addCleanup(tmp.__exit__, None, None, None)
        self.drive_a = self.mkdir(drive_a)
        self.drive_c = self.mkdir(drive_c)

    def mkdir(self, *parts):
        path = os.path.join(self.top, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def c(self, *parts):
        return os.path.join(self.drive_c, *parts)

    def a(self, *parts):
        return os.path.join(self.drive_a, *parts)


def run(argv, cwd=None, env=None, stdin=subprocess.DEVNULL, timeout=60):
    """Runs a program without a terminal; returns the CompletedProcess."""
    return subprocess.run(argv, cwd=cwd, env=env if env is not None else clean_env(),
                          stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout, start_new_session=True)


def main():
    unittest.main(argv=[sys.argv[0], "-v"])
