"""archset.exe under wine, with wine's cmd.exe as the command interpreter:
the screen read back from the pseudo-terminal wine's console draws on (or,
where the pseudo-terminal's picture cannot be trusted, from the console
itself through win_console_probe.exe), the configuration the editor stores,
the report of a missing configuration, configured values that must stay
data on cmd.exe's command lines, and a run whose archiver is missing.

ARCHSET_WIN_BINARY_DIR names the Windows build folder; its wine prefix is
the folder's own (tools/wine-ctest starts its server)."""

import os
import re
import shutil
import termios
import time
import unittest

import harness

WIN_DIR = os.environ.get("ARCHSET_WIN_BINARY_DIR") or os.path.join(harness.SOURCE_DIR, "build-win")
ARCHSET_EXE = os.path.join(WIN_DIR, "archset.exe")
WINE = shutil.which("wine") or "/usr/lib/wine/wine64"
PREFIX = os.path.join(WIN_DIR, "wine")

BANNER, BANNER_COLOURS, HELP = harness.BANNER, harness.BANNER_COLOURS, harness.HELP
REPORT = re.compile(r"^(\S.*) in module ARCHSET  at address [0-9A-F]{4}:[0-9A-F]{4}$")
MARKER = "PWNED"


def wine_env():
    env = harness.clean_env(WINEPREFIX=PREFIX, WINEDEBUG="-all",
                            WINEDLLOVERRIDES="mscoree,mshtml=")
    return env


def sgr_colours(raw, text):
    """The PC colour each character of text was written in, the first time
    the text appears among the glyphs of raw (ANSI output with SGR colours
    only)."""
    glyphs = []  # (character, colour) in the order written
    colour = harness.LIGHT_GREY
    for match in re.finditer(rb"\x1b\[([0-9;?]*)([A-Za-z])|([\x20-\x7e])", raw):
        if match.group(3):
            glyphs.append((match.group(3).decode(), colour))
        elif match.group(2) == b"m":
            for code in (match.group(1).split(b";") or [b""]):
                n = int(code) if code and code.isdigit() else 0
                if n == 0 or n == 39:
                    colour = harness.LIGHT_GREY
                elif 30 <= n <= 37 or 90 <= n <= 97:
                    ansi = n % 10
                    pc = ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2)
                    colour = pc + (8 if n >= 90 else 0)
    written = "".join(g for g, _ in glyphs)
    at = written.find(text)
    if at < 0:
        raise AssertionError(f"{text!r} was not written")
    return [c for _, c in glyphs[at:at + len(text)]]


def exe_present():
    if not os.path.isfile(ARCHSET_EXE):
        raise AssertionError(f"archset.exe is not built in {WIN_DIR}")


def windows_path(path):
    """A path of this machine as wine's drive Z: names it."""
    return "Z:" + path.replace("/", "\\")


def probe_exe(name):
    path = os.path.join(WIN_DIR, name)
    if not os.path.isfile(path):
        raise AssertionError(f"{name} is not built in {WIN_DIR}")
    return path


class Scratch:
    """A folder for one test, also wine's drive Q: (so that a backup's target
    drive is never a drive that matters)."""

    def __enter__(self):
        self.tmp = harness.TempDir()
        self.path = os.path.realpath(self.tmp.__enter__())
        self.drive = os.path.join(self.path, "q")
        os.mkdir(self.drive)
        link = os.path.join(PREFIX, "dosdevices", "q:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(self.drive, link)
        return self

    def __exit__(self, *exc):
        os.remove(os.path.join(PREFIX, "dosdevices", "q:"))
        self.tmp.__exit__(*exc)


def wait_for_raw_keys(term, timeout=30.0):
    """Waits until wine's console takes the terminal's keys raw: until then
    the pseudo-terminal still edits lines itself (CR arrives as LF, a
    backspace is taken out), as it was before wine set its mode."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if not termios.tcgetattr(term.child.child_fd)[3] & termios.ICANON:
            return
        term.pump(0.05)
    raise AssertionError("wine never took the terminal's keys raw")


def answer_key_wait(term, timeout=30.0):
    """Presses a key until the program has ended: the key wait drops the
    keys typed before it reads one, and when it reads cannot be seen from
    here (wine's processes are not in a key read of Linux). Returns the
    exit status."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        term.send("x")
        if not term.pump(0.3):
            return term.wait_exit()
    raise AssertionError("program did not end; screen:\n" + term.dump())


def terminal(args, cwd):
    term = harness.Terminal([WINE, ARCHSET_EXE] + args, cwd=cwd, env=wine_env())
    return term


class Screen(unittest.TestCase):
    def test_the_banner_and_the_help_in_their_colours(self):
        exe_present()
        with Scratch() as scratch:
            term = terminal(["/x"], scratch.path)
            self.assertEqual(term.wait_exit(timeout=30), 0)
            self.assertEqual(term.line(1), BANNER, term.dump())
            for i, text in enumerate(HELP):
                self.assertEqual(term.line(2 + i), text)
            # wine draws bright colours with SGR 90-97 and the plain ones with
            # 30-37, which the emulator reads as bright still: the colours
            # are read from the bytes themselves.
            self.assertEqual(sgr_colours(bytes(term.raw), BANNER), BANNER_COLOURS)
            self.assertEqual(set(sgr_colours(bytes(term.raw), HELP[0])), {harness.CYAN})
            self.assertEqual(set(sgr_colours(bytes(term.raw), HELP[1])), {harness.LIGHT_CYAN})

    def test_a_missing_configuration_is_reported_and_waits_for_a_key(self):
        exe_present()
        with Scratch() as scratch:
            term = terminal(["/B"], scratch.path)
            term.wait_for_text("Hit any key to return to system", timeout=30)
            self.assertEqual(term.line(1), BANNER)
            self.assertEqual(term.line(2), "")
            match = REPORT.match(term.line(3))
            self.assertTrue(match, term.dump())
            self.assertEqual(match.group(1), "File not found")
            self.assertEqual(term.line(4), "")
            self.assertEqual(term.line(5), "Hit any key to return to system")
            wait_for_raw_keys(term)
            self.assertEqual(answer_key_wait(term), 0)
            self.assertEqual(os.listdir(scratch.path), ["q"])  # nothing made


class Editor(unittest.TestCase):
    def test_keys_edit_and_the_records_are_stored(self):
        exe_present()
        with Scratch() as scratch:
            term = terminal(["/e"], scratch.path)
            # Each value typed with an edit: Backspace, Home and overwrite,
            # Ins and insert, Left and End, Esc and again, Ctrl-End.
            # A lone Esc is told from a sequence by wine's console by time:
            # it is sent alone, and the erased line awaited.
            entries = [
                "c:\\rx\bg\r",
                "X:\\RG\\DATA\x1b[HC\r",
                "C:\\MISC\x1b[H\x1b[C\x1b[C\x1b[C\x1b[2~RG\\\r",
                ["wrong", "\x1b", "C:\\RG\\MENUS\r"],
                "C:\\RG\\PROTOCOL\x1b[D\x1b[D\x1b[D\x1b[DXX\x1b[F\r",
                "C:\\RG\\MSGS\\EXTRA\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x05\r",
                "  \"a\"  \r",
            ]
            prompts = ["main BBS", "Data", "Misc", "Menus", "Protocols", "Messages", "Drive"]
            for prompt, keys in zip(prompts, entries):
                term.wait_for_text(prompt, timeout=30)
                wait_for_raw_keys(term)
                if isinstance(keys, list):
                    typed, esc, rest = keys
                    term.send(typed)
                    term.wait_for_text(typed, timeout=30)
                    term.send(esc)
                    term.wait_for(lambda: not any(typed in line for line in term.lines()),
                                  timeout=30, what="the erased line")
                    term.send(rest)
                else:
                    term.send(keys)
            term.wait_for_text("Start changing at which path", timeout=30)
            term.send("q\r")
            self.assertEqual(term.wait_exit(timeout=30), 0)
            stored = harness.read_file(os.path.join(scratch.path, "rgarch.cfg"))
            self.assertEqual(stored, harness.config_records(
                ["c:\\rg", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS",
                 "C:\\RG\\PROTXXOL", "C:\\RG\\MSGS", "a"]))

    def test_ctrl_c_in_an_entry_breaks_after_the_typed_line(self):
        # What the console holds is read back from the console itself: the
        # pseudo-terminal takes Ctrl-C as its interrupt character (ISIG, as
        # wine sets it) and throws away the output wine has written and this
        # side has not read yet, a cursor move among it, so that its picture
        # may show "*Break*" where the line began.
        exe_present()
        with Scratch() as scratch:
            cells = os.path.join(scratch.path, "cells")
            term = harness.Terminal([WINE, probe_exe("win_console_probe.exe"), "-o",
                                     windows_path(cells), "--", windows_path(ARCHSET_EXE), "/E"],
                                    cwd=scratch.path, env=wine_env())
            term.wait_for_text("main BBS", timeout=30)
            wait_for_raw_keys(term)
            term.send("C:\\RG")
            # The interrupt character also drops the keys wine has not read
            # yet: it is sent once the program shows them.
            term.wait_for(lambda: term.line(3) == "C:\\RG", timeout=30, what="the typed line")
            term.send("\x03")
            term.wait_for_text("Hit any key to return to system", timeout=30)
            self.assertEqual(answer_key_wait(term), 0)
            shown = harness.read_file(cells).decode("utf-8").split("\n")
            self.assertEqual(shown[2:4], ["C:\\RG*Break*", "Hit any key to return to system"],
                             "\n".join(shown))


class RedirectedOutput(unittest.TestCase):
    def test_keys_typed_at_the_console_are_shown_there_as_on_unix(self):
        # archset /E > out: printed text goes to the file, the screen is
        # cleared and shows the typed values, as a terminal does.
        exe_present()
        with Scratch() as scratch:
            term = harness.Terminal(["/bin/sh", "-c", f"exec {WINE} {ARCHSET_EXE} /E > out"],
                                    cwd=scratch.path, env=wine_env())
            out = os.path.join(scratch.path, "out")
            values = ["C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS",
                      "C:\\RG\\PROT", "C:\\RG\\MSGS", "A"]
            for n, value in enumerate(values, start=1):
                term.wait_for(lambda: os.path.exists(out) and
                              harness.read_file(out).count(b"\r\nEnter ") >= n,
                              timeout=30, what=f"prompt {n} in the file")
                wait_for_raw_keys(term)
                term.send(value)
                term.wait_for(lambda: term.line(n) == value, timeout=30, what=f"value {n} shown")
                term.send("\r")
            term.wait_for(lambda: b"Start changing at which path" in harness.read_file(out),
                          timeout=30, what="the menu in the file")
            term.send("q\r")
            self.assertEqual(term.wait_exit(timeout=30), 0)
            printed = harness.read_file(out)
            self.assertTrue(printed.startswith(BANNER.encode() + b"\r\n"), printed)
            self.assertNotIn(b"\x1b", printed)
            self.assertEqual(harness.read_file(os.path.join(scratch.path, "rgarch.cfg")),
                             harness.config_records(values))


# Values that would run a command of their own if cmd.exe took them as
# anything but data: every character cmd.exe gives a meaning.
HOSTILE = [
    f"X&ECHO>{MARKER}",
    f"X&&ECHO>{MARKER}",
    f"X|ECHO>{MARKER}",
    f"X||ECHO>{MARKER}",
    f"X>{MARKER}",
    f"X>>{MARKER}",
    f"X<{MARKER}",
    f"X^&ECHO>{MARKER}",
    f"X)&(ECHO>{MARKER})",
    f"X!&ECHO>{MARKER}!",
    f"^\"&ECHO>{MARKER}",
]


class HostileValues(unittest.TestCase):
    def backup(self, scratch, values):
        harness.write_file(os.path.join(scratch.path, "rgarch.cfg"),
                           harness.config_records(values))
        harness.write_file(os.path.join(scratch.drive, "OLD.ZIP"), b"old")
        # The archiver in the current folder, where cmd.exe finds it first:
        # without it the run would stop before its first command.
        shutil.copy(archivers()["PKZIP.EXE"], os.path.join(scratch.path, "PKZIP.EXE"))
        return harness.run([WINE, ARCHSET_EXE, "/B"], cwd=scratch.path, env=wine_env(),
                           timeout=120)

    def assert_no_marker(self, scratch, value):
        for folder, _, names in os.walk(scratch.path):
            self.assertNotIn(MARKER, [n.upper() for n in names], f"{value!r} ran in {folder}")

    def test_no_value_runs_a_command_of_its_own(self):
        exe_present()
        for value in HOSTILE:
            with self.subTest(value=value), Scratch() as scratch:
                done = self.backup(scratch, [value] * 6 + ["Q"])
                self.assertEqual(done.returncode, 0)
                self.assert_no_marker(scratch, value)
                if '"' in value:
                    # Refused before the first command: the old archive stays.
                    self.assertIn(b"Illegal function call", done.stdout)
                    self.assertTrue(os.path.exists(os.path.join(scratch.drive, "OLD.ZIP")))
                else:
                    # The run went on: its first command deleted the old archive.
                    self.assertNotIn(b"Illegal function call", done.stdout, done.stdout)
                    self.assertFalse(os.path.exists(os.path.join(scratch.drive, "OLD.ZIP")))

    def test_a_value_with_a_percent_stops_the_run_before_its_first_command(self):
        exe_present()
        for value in ["%COMSPEC%", "C:\\RG%", f"%X%&ECHO>{MARKER}", "100%%"]:
            with self.subTest(value=value), Scratch() as scratch:
                done = self.backup(scratch, ["C:\\RG", "C:\\RG\\DATA", value, "C:\\RG\\MENUS",
                                             "C:\\RG\\PROT", "C:\\RG\\MSGS", "Q"])
                self.assertEqual(done.returncode, 0)
                lines = done.stdout.decode("latin-1").split("\r\n")
                self.assertTrue(any(REPORT.match(line) and
                                    line.startswith("Illegal function call") for line in lines),
                                done.stdout)
                self.assertTrue(os.path.exists(os.path.join(scratch.drive, "OLD.ZIP")))
                self.assert_no_marker(scratch, value)


class MissingArchivers(unittest.TestCase):
    """A run checks that cmd.exe will find its archiver (the current folder,
    then the PATH) before its first command: a backup without PKZIP.EXE
    would delete the old archives and make none."""

    VALUES = ["Q:\\RG", "Q:\\RG\\DATA", "Q:\\RG\\MISC", "Q:\\RG\\MENUS", "Q:\\RG\\PROT",
              "Q:\\RG\\MSGS", "Q"]

    def run_job(self, scratch, option, here=(), on_path=()):
        """archset.exe run with the archivers named in `here` in the current
        folder and those in `on_path` in a folder of the PATH."""
        tools = archivers()
        harness.write_file(os.path.join(scratch.path, "rgarch.cfg"),
                           harness.config_records(self.VALUES))
        for name in here:
            shutil.copy(tools[name], os.path.join(scratch.path, name))
        env = wine_env()
        if on_path:
            folder = os.path.join(scratch.path, "tools")
            os.mkdir(folder)
            for name in on_path:
                shutil.copy(tools[name], os.path.join(folder, name))
            env["WINEPATH"] = "Z:" + folder.replace("/", "\\")
        return harness.run([WINE, ARCHSET_EXE, option], cwd=scratch.path, env=env, timeout=120)

    def assert_stopped_at_once(self, done):
        self.assertEqual(done.returncode, 0)
        lines = done.stdout.decode("latin-1").split("\r\n")
        self.assertTrue(any(REPORT.match(line) and line.startswith("Illegal function call")
                            for line in lines), done.stdout)

    def test_a_backup_whose_pkzip_cannot_be_found_deletes_nothing(self):
        exe_present()
        # PKUNZIP.EXE is no help to a backup.
        for here, on_path in [((), ()), (("PKUNZIP.EXE",), ("PKUNZIP.EXE",))]:
            with self.subTest(here=here, on_path=on_path), Scratch() as scratch:
                harness.write_file(os.path.join(scratch.drive, "BBSMAIN.ZIP"), b"last night's")
                harness.write_file(os.path.join(scratch.drive, "OLD.ZIP"), b"old")
                done = self.run_job(scratch, "/B", here, on_path)
                self.assert_stopped_at_once(done)
                self.assertEqual(sorted(os.listdir(scratch.drive)), ["BBSMAIN.ZIP", "OLD.ZIP"])
                self.assertEqual(harness.read_file(os.path.join(scratch.drive, "BBSMAIN.ZIP")),
                                 b"last night's")

    def test_a_backup_goes_on_when_pkzip_is_on_the_path(self):
        exe_present()
        with Scratch() as scratch:
            harness.write_file(os.path.join(scratch.drive, "OLD.ZIP"), b"old")
            done = self.run_job(scratch, "/B", on_path=("PKZIP.EXE",))
            self.assertNotIn(b"Illegal function call", done.stdout, done.stdout)
            self.assertFalse(os.path.exists(os.path.join(scratch.drive, "OLD.ZIP")))  # the DEL ran

    def test_a_restore_whose_pkunzip_cannot_be_found_makes_nothing(self):
        exe_present()
        with Scratch() as scratch:
            done = self.run_job(scratch, "/U", here=("PKZIP.EXE",))
            self.assert_stopped_at_once(done)
            self.assertEqual(os.listdir(scratch.drive), [])  # no MD ran


class DefaultInterpreter(unittest.TestCase):
    def test_without_comspec_command_com_in_the_root_is_started(self):
        # As on Unix: \COMMAND.COM of the current drive (here wine's cmd.exe
        # under that name), or "Illegal function call" when it is not there.
        exe_present()
        cmd = os.path.join(PREFIX, "drive_c", "windows", "system32", "cmd.exe")
        for present in (True, False):
            with self.subTest(present=present), Scratch() as scratch:
                if present:
                    shutil.copy(cmd, os.path.join(scratch.drive, "COMMAND.COM"))
                shutil.copy(archivers()["PKZIP.EXE"], os.path.join(scratch.drive, "PKZIP.EXE"))
                harness.write_file(os.path.join(scratch.drive, "rgarch.cfg"), harness.config_records(
                    ["Q:\\RG", "Q:\\RG", "Q:\\RG", "Q:\\RG", "Q:\\RG", "Q:\\RG", "Q"]))
                harness.write_file(os.path.join(scratch.drive, "OLD.ZIP"), b"old")
                done = harness.run([WINE, probe_exe("win_console_probe.exe"), "-u", "ComSpec",
                                    "-c", "Q:\\", "--", windows_path(ARCHSET_EXE), "/B"],
                                   cwd=scratch.drive, env=wine_env(), timeout=120)
                self.assertEqual(done.returncode, 0, done.stdout)
                if present:
                    self.assertNotIn(b"Illegal function call", done.stdout)
                    self.assertFalse(os.path.exists(os.path.join(scratch.drive, "OLD.ZIP")))
                else:
                    self.assertIn(b"Illegal function call", done.stdout)
                    self.assertTrue(os.path.exists(os.path.join(scratch.drive, "OLD.ZIP")))


class Faults(unittest.TestCase):
    """The fault handling archset.exe takes at start, in a probe that makes
    the faults a run cannot be made to make."""

    def probe(self, fault):
        probe = probe_exe("win_fault_probe.exe")
        with harness.TempDir() as cwd:
            return harness.run([WINE, probe, fault], cwd=cwd, env=wine_env(), timeout=60)

    def test_a_divide_fault_gives_the_divide_report_and_code_0(self):
        done = self.probe("divide")
        self.assertEqual(done.returncode, 0)
        self.assertRegex(done.stdout.decode("latin-1"),
                         r"^\r\nDivision by zero in module ARCHSET  at address "
                         r"[0-9A-F]{4}:[0-9A-F]{4}\r\n$")

    def test_any_other_fault_ends_the_run_at_once_without_a_dialog(self):
        # A crash dialog (winedbg under wine) would keep the process alive
        # past the limit of run().
        done = self.probe("access")
        self.assertEqual(done.returncode, 0xC0000005 & 0xFF)  # STATUS_ACCESS_VIOLATION
        self.assertEqual(done.stdout, b"")


def archivers():
    """The Windows archivers of the build folder (or its archivers/ folder)
    by name."""
    found = {}
    for name in ("PKZIP.EXE", "PKUNZIP.EXE"):
        for folder in (WIN_DIR, os.path.join(WIN_DIR, "archivers")):
            if os.path.isfile(os.path.join(folder, name)):
                found[name] = os.path.join(folder, name)
                break
    return found


class BackupAndRestore(unittest.TestCase):
    def test_a_board_backed_up_and_restored_is_the_same_byte_for_byte(self):
        exe_present()
        tools = archivers()
        if len(tools) < 2:
            self.skipTest("PKZIP.EXE and PKUNZIP.EXE are not built in this folder")
        with Scratch() as scratch:
            # The commands name every folder in capitals; on a Linux folder
            # wine makes a missing one as named, so the board's are so named.
            board = os.path.join(scratch.path, "BOARD")
            folders = ["RG", "RG/DATA", "RG/MISC", "RG/MENUS", "RG/PROT", "RG/MSGS"]
            contents = {}
            for n, folder in enumerate(folders):
                for i in range(3):
                    rel = f"{folder}/F{i}.DAT"
                    data = bytes((n * 31 + i * 7 + k) % 256 for k in range(1000 + 500 * i))
                    harness.write_file(os.path.join(board, rel), data)
                    contents[rel] = data
            run_dir = os.path.join(scratch.path, "run")
            os.mkdir(run_dir)
            for name, path in tools.items():
                shutil.copy(path, os.path.join(run_dir, name))
            shutil.copy(ARCHSET_EXE, os.path.join(run_dir, "ARCHSET.EXE"))
            values = ["Z:" + os.path.join(board, f).replace("/", "\\") for f in folders] + ["Q"]
            harness.write_file(os.path.join(run_dir, "rgarch.cfg"), harness.config_records(values))
            env = wine_env()
            env["WINEPATH"] = "Z:" + run_dir.replace("/", "\\")
            done = harness.run([WINE, os.path.join(run_dir, "ARCHSET.EXE"), "/B"], cwd=run_dir,
                               env=env, timeout=300)
            self.assertEqual(done.returncode, 0, done.stdout)
            shutil.rmtree(board)
            done = harness.run([WINE, os.path.join(scratch.drive, "ARCHSET.EXE"), "/U"],
                               cwd=scratch.drive, env=env, timeout=300)
            self.assertEqual(done.returncode, 0, done.stdout)
            for rel, data in contents.items():
                self.assertEqual(harness.read_file(os.path.join(board, rel)), data, rel)


if __name__ == "__main__":
    harness.main()
