"""Shared pieces of the end-to-end tests.

A test runs the built programs, either plainly (subprocess) or in a real
pseudo-terminal with a terminal emulator reading the screen back (pexpect
drives the terminal, pyte keeps the screen). Nothing here knows the
program's texts; the tests do.
"""

import os
import platform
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

# The program's banner line, the colour of each of its characters, and the
# help screen's lines.
BANNER = "ArchivSet ver1.0 Alpha"
BANNER_COLOURS = ([BRIGHT_WHITE, LIGHT_CYAN, CYAN, DARK_GREY, DARK_GREY, DARK_GREY, BRIGHT_WHITE,
                   LIGHT_GREY] + [DARK_GREY] * (len(BANNER) - 8))
HELP = [
    "Extra Help:",
    "  /B - Backup Renegade using config file (rgarch.cfg)",
    "  /E - Edit Config file",
    "  /U - Unpack renegade backup files into Renegade! (will completely re-install",
    "  RG for you with all old settings, etc)",
    "  /D - Go directly to the config file editor.  Don't ask for paths before.",
]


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


# The system calls a program sits in while it waits for a key with no time
# limit, by machine: read(2) on its input, poll(2) or ppoll(2) without a
# timeout, select(2) or pselect6(2) without one.
_KEY_WAIT_CALLS = {
    "x86_64": {"read": 0, "poll": 7, "ppoll": 271, "select": 23, "pselect6": 270},
    "aarch64": {"read": 63, "ppoll": 73, "pselect6": 72},
}


def _descendants(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def in_key_wait(pid):
    """Whether process pid sits in a wait for input with no time limit: a
    read(2) of fd 0, or a poll or select without a timeout. Raises when the
    system does not show it (no /proc/PID/syscall, an unknown machine), so
    that a test never passes on a guess."""
    calls = _KEY_WAIT_CALLS.get(platform.machine())
    if calls is None:
        raise AssertionError(f"no system call numbers for {platform.machine()}")
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except FileNotFoundError:
        return False  # gone
    except PermissionError as error:
        raise AssertionError(f"cannot see what process {pid} is doing: {error}")
    if not fields or fields[0] == "running" or not fields[0].isdigit():
        return False
    number = int(fields[0])
    args = [int(a, 16) for a in fields[1:7]]
    if number == calls["read"]:
        return args[0] == 0
    if number == calls.get("poll"):
        return args[2] & 0xFFFFFFFF == 0xFFFFFFFF  # timeout -1
    if number in (calls.get("ppoll"), calls.get("pselect6")):
        return args[2 if number == calls.get("ppoll") else 4] == 0  # no timeout
    if number == calls.get("select"):
        return args[4] == 0
    return False


def wait_for_key_wait(pid, timeout=10.0, what="the key read", pump=None):
    """Waits, at most timeout seconds, until process pid or one below it
    sits in a wait for a key with no time limit (in_key_wait); calls pump
    (which returns False once the program's output has ended) meanwhile. A
    pause before the read, or the program still busy, is waited out; a
    program that never gets there fails the test with what."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if any(in_key_wait(p) for p in _descendants(pid)):
            return
        if pump is not None:
            if not pump():
                break
        else:
            time.sleep(0.01)
    raise AssertionError(f"timed out waiting for {what} (process {pid})")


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

    def wait_for_key_wait(self, timeout=10.0, what="the key read"):
        """Waits until the program (or a process below the one started)
        waits for a key with no time limit; see wait_for_key_wait."""
        wait_for_key_wait(self.child.pid, timeout, what, pump=lambda: self.pump(0.01))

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

    def make_doscmd_drives(self, drive_a, drive_c):
        """make_drives, plus the doscmd binary (self.doscmd) and an
        environment mapping the two drives (self.env)."""
        self.doscmd = binary("doscmd")
        self.make_drives(drive_a, drive_c)
        self.env = clean_env(DOSDRIVE_A=self.drive_a, DOSDRIVE_C=self.drive_c)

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
