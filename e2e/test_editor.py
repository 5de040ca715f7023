"""The configuration editor (/E and /D) as a user drives it: in a terminal,
and with standard input and output redirected."""

import fcntl
import os
import random
import select
import signal
import subprocess
import threading
import time
import unittest

import harness

SLOT_PROMPTS = [
    ("Enter Renegade main BBS directory:", "IE: C:\\RG (DO NOT INCLUDE \\ AT END!)"),
    ("Enter Renegade Data directory:", "IE: C:\\RG\\DATA (DO NOT INCLUDE \\ AT END!)"),
    ("Enter Renegade Misc directory:", "IE: C:\\RG\\MISC (DO NOT INCLUDE \\ AT END!)"),
    ("Enter Renegade Menus directory:", "IE: C:\\RG\\MENUS (DO NOT INCLUDE \\ AT END!)"),
    ("Enter Renegade Protocols directory:", "IE: C:\\RG\\PROTOCOL (DO NOT INCLUDE \\ AT END!)"),
    ("Enter Renegade Messages directory:", "IE: C:\\RG\\MSGS (DO NOT INCLUDE \\ AT END!)"),
    ("Enter Drive to copy files to:", "IE: A"),
]
VALUES = ["C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS", "C:\\RG\\PROTOCOL",
          "C:\\RG\\MSGS", "A"]
LABELS = ["[1] RG Main BBS Dir:", "[2] RG Data Dir:", "[3] RG Misc Dir:", "[4] RG Menus Dir:",
          "[5] RG Protocols Dir:", "[6] RG Messages Dir:", "[7] Drive to put files in:"]
MENU_PROMPT = "Start changing at which path (1-6) (Q=Quit)?"


def read_file(folder):
    with open(os.path.join(folder, "rgarch.cfg"), "rb") as f:
        return f.read()


class InATerminal(unittest.TestCase):
    def start(self, folder, option):
        harness.binary("archset")
        return harness.Terminal([harness.ARCHSET, option], cwd=folder)

    def type_line(self, term, text):
        term.send(text + "\r")

    def test_full_pass_menu_and_a_single_change(self):
        with harness.TempDir() as folder:
            term = self.start(folder, "/E")
            for slot, value in enumerate(VALUES):
                term.wait_for_text(SLOT_PROMPTS[slot][1])
                self.type_line(term, value)
            term.wait_for_text(MENU_PROMPT)
            # The menu: heading, labels and values, empty line, prompt.
            self.assertEqual(term.line(1), "Is this correct?")
            for column, colour in [(1, harness.DARK_GREY), (13, harness.DARK_GREY), (14, harness.CYAN),
                                   (15, harness.LIGHT_CYAN), (16, harness.BRIGHT_WHITE)]:
                self.assertEqual(term.colour(1, column), colour, f"heading column {column}")
            for slot in range(7):
                self.assertEqual(term.line(2 + 2 * slot), LABELS[slot])
                self.assertEqual(term.line(3 + 2 * slot), VALUES[slot])
                self.assertEqual(term.colour(2 + 2 * slot, 1), harness.CYAN)
                self.assertEqual(term.colour(3 + 2 * slot, 1), harness.BRIGHT_WHITE)
            self.assertEqual(term.line(16), "")
            self.assertEqual(term.line(17), MENU_PROMPT)
            self.assertEqual(term.colour(17, 1), harness.LIGHT_CYAN)
            self.assertEqual(term.cursor(), (17, len(MENU_PROMPT) + 2))

            # One change: the slot's two lines at the top of a cleared screen.
            self.type_line(term, "4")
            term.wait_for_text(SLOT_PROMPTS[3][1])
            self.assertEqual(term.line(1), SLOT_PROMPTS[3][0])
            self.assertEqual(term.line(2), SLOT_PROMPTS[3][1])
            self.assertEqual(term.line(3), "")
            self.type_line(term, "D:\\MENUS")
            term.wait_for(lambda: term.line(9) == "D:\\MENUS" and term.line(17) == MENU_PROMPT,
                          what="the changed menu")
            self.type_line(term, "q")
            self.assertEqual(term.wait_exit(), 0)
            self.assertEqual(term.line(1), "")  # the quit clears the screen
            self.assertEqual(term.cursor(), (1, 1))
            changed = list(VALUES)
            changed[3] = "D:\\MENUS"
            self.assertEqual(read_file(folder), harness.config_records(changed))

    def test_the_pass_stands_on_one_screen(self):
        with harness.TempDir() as folder:
            term = self.start(folder, "/E")
            for slot, value in enumerate(VALUES):
                term.wait_for_text(SLOT_PROMPTS[slot][1])
                if slot < 6:
                    self.type_line(term, value)
            term.wait_for_text(SLOT_PROMPTS[6][1])
            term.send("A")
            term.wait_for(lambda: term.line(21) == "A" and term.cursor() == (21, 2),
                          what="the seventh entry")
            # 21 lines: each slot's two prompt lines and its entry line; the
            # second slot's prompt right under the first entry.
            for slot in range(7):
                self.assertEqual(term.line(1 + 3 * slot), SLOT_PROMPTS[slot][0])
                self.assertEqual(term.line(2 + 3 * slot), SLOT_PROMPTS[slot][1])
                self.assertEqual(term.line(3 + 3 * slot), VALUES[slot])
                self.assertEqual(term.colour(1 + 3 * slot, 1), harness.CYAN)
                self.assertEqual(term.colour(3 + 3 * slot, 1), harness.BRIGHT_WHITE)
            self.assertEqual(term.cursor(), (21, 2))
            term.send("\x03")  # break: the six values stored so far stay
            term.wait_for_text("Hit any key to return to system")
            self.assertEqual(term.line(21), "A*Break*")
            term.wait_for_key_wait(what="the key wait")
            term.send(" ")
            self.assertEqual(term.wait_exit(), 0)
            self.assertEqual(read_file(folder), harness.config_records(VALUES[:6]))

    def test_a_break_at_the_first_prompt_leaves_an_existing_file(self):
        with harness.TempDir() as folder:
            old = harness.config_records(OLD_VALUES)
            harness.write_file(os.path.join(folder, "rgarch.cfg"), old)
            term = self.start(folder, "/E")
            term.wait_for_text(SLOT_PROMPTS[0][1])
            term.send("C:\\R\x03")
            term.wait_for_text("Hit any key to return to system")
            term.wait_for_key_wait(what="the key wait")
            term.send(" ")
            self.assertEqual(term.wait_exit(), 0)
            self.assertEqual(read_file(folder), old)
            self.assertEqual(leftovers(folder), [])

    def assert_menu_shows(self, term, values):
        for slot in range(7):
            self.assertEqual(term.line(2 + 2 * slot), LABELS[slot])
            self.assertEqual(term.line(3 + 2 * slot), values[slot])
        self.assertEqual(term.line(17), MENU_PROMPT)

    def test_review_menu_alone_shows_the_stored_values_and_a_change_keeps_the_others(self):
        # The drive letter changed alone, as a sysop does it: 7, A, Q.
        with harness.TempDir() as folder:
            stored = VALUES[:6] + ["B"]
            before = harness.config_records(stored)
            harness.write_file(os.path.join(folder, "rgarch.cfg"), before)
            term = self.start(folder, "/D")
            term.wait_for_text(MENU_PROMPT)
            self.assert_menu_shows(term, stored)
            self.type_line(term, "7")
            term.wait_for_text(SLOT_PROMPTS[6][1])
            self.type_line(term, "A")
            term.wait_for(lambda: term.line(15) == "A" and term.line(17) == MENU_PROMPT,
                          what="the changed menu")
            self.assert_menu_shows(term, VALUES)
            self.type_line(term, "Q")
            self.assertEqual(term.wait_exit(), 0)
            after = read_file(folder)
            six = len(harness.config_records(VALUES[:6]))
            self.assertEqual(after[:six], before[:six])  # the other six, byte for byte
            self.assertEqual(after, harness.config_records(VALUES))
            self.assertEqual(leftovers(folder), [])

    def test_quitting_the_review_menu_at_once_leaves_the_file_as_it_was(self):
        with harness.TempDir() as folder:
            path = os.path.join(folder, "rgarch.cfg")
            # A stored control byte shows as its glyph, never acting on the terminal.
            values = OLD_VALUES[:4] + ["OLD:\x1b[2J\x07PROT"] + OLD_VALUES[5:]
            before = harness.config_records(values) + b"not read"
            harness.write_file(path, before)
            os.utime(path, ns=(1_000_000_000, 1_000_000_000))
            was = os.stat(path)
            term = self.start(folder, "/D")
            term.wait_for_text(MENU_PROMPT)
            shown = OLD_VALUES[:4] + ["OLD:\u2190[2J\u2022PROT"] + OLD_VALUES[5:]
            self.assert_menu_shows(term, shown)
            self.assertNotIn(b"\x1b[2J\x07", term.raw)
            self.type_line(term, "q")
            self.assertEqual(term.wait_exit(), 0)
            now = os.stat(path)
            self.assertEqual(read_file(folder), before)
            # Not rewritten either: the same file, untouched since.
            self.assertEqual((now.st_ino, now.st_mtime_ns), (was.st_ino, was.st_mtime_ns))
            self.assertEqual(leftovers(folder), [])

    def test_a_read_only_file_is_reported_under_the_banner(self):
        with harness.TempDir() as folder:
            path = os.path.join(folder, "rgarch.cfg")
            with open(path, "wb") as f:
                f.write(harness.config_records(VALUES))
            os.chmod(path, 0o444)
            os.chmod(folder, 0o777)
            argv = [harness.ARCHSET, "/E"]
            if os.geteuid() == 0:  # permission bits do not stop root
                argv = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + argv
            harness.binary("archset")
            term = harness.Terminal(argv, cwd=folder)
            term.wait_for_text("Hit any key to return to system")
            self.assertEqual(term.line(1), "ArchivSet ver1.0 Alpha")
            self.assertRegex(term.line(3), r"^Path/File access error in module ARCHSET  at address ")
            self.assertFalse(any("Enter Renegade" in line for line in term.lines()))
            term.wait_for_key_wait(what="the key wait")
            term.send("x")
            self.assertEqual(term.wait_exit(), 0)
            self.assertEqual(read_file(folder), harness.config_records(VALUES))


OLD_VALUES = ["OLD:\\MAIN", "OLD:\\DATA", "OLD:\\MISC", "OLD:\\MENUS", "OLD:\\PROT",
              "OLD:\\MSGS", "Z"]


def leftovers(folder):
    """The entries of folder besides rgarch.cfg."""
    return sorted(name for name in os.listdir(folder) if name != "rgarch.cfg")


class EditorRun:
    """archset with the option, its input fed from a thread (so that a run
    of any length never blocks on a full pipe) and its output read as it
    comes."""

    def __init__(self, folder, option, typed=b"", keep_input_open=False):
        harness.binary("archset")
        self.process = subprocess.Popen([harness.ARCHSET, option], cwd=folder,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=harness.clean_env(),
                                        start_new_session=True)
        self.output = b""
        self.keep_input_open = keep_input_open
        self.feeder = threading.Thread(target=self._feed, args=(typed,), daemon=True)
        self.feeder.start()

    def _feed(self, typed):
        try:
            self.process.stdin.write(typed)
            self.process.stdin.flush()
            if not self.keep_input_open:
                self.process.stdin.close()
        except (BrokenPipeError, ValueError):
            pass

    def _read(self, deadline, what):
        """Reads what the program wrote next; False at the end of its
        output. A program still silent at deadline is killed and fails the
        test."""
        left = deadline - time.monotonic()
        ready = select.select([self.process.stdout], [], [], max(left, 0))[0]
        if not ready:
            self.process.kill()
            raise AssertionError(f"timed out waiting for {what}")
        data = os.read(self.process.stdout.fileno(), 65536)
        self.output += data
        return bool(data)

    def wait_for_output(self, marker, count, timeout=30.0):
        """Reads until marker has come count times; False when the output
        ended before."""
        deadline = time.monotonic() + timeout
        while self.output.count(marker) < count:
            if not self._read(deadline, f"{marker!r} x{count}"):
                return False
        return True

    def finish(self, timeout=30.0):
        """Reads the output to its end and waits for the process."""
        deadline = time.monotonic() + timeout
        while self._read(deadline, "the end of the output"):
            pass
        self.process.stdout.close()
        self.feeder.join(timeout)
        if not self.process.stdin.closed:
            self.process.stdin.close()
        return self.process.wait(timeout)

    def end(self, sig):
        """Sends sig and waits for the end."""
        try:
            os.killpg(self.process.pid, sig)
        except ProcessLookupError:
            pass
        return self.finish()


class Sampler:
    """Reads rgarch.cfg over and over while a run goes on, as a reader at
    any moment would see it, and keeps what it saw that was not valid."""

    def __init__(self, folder, valid):
        self.path = os.path.join(folder, "rgarch.cfg")
        self.valid = valid
        self.invalid = []
        self.samples = 0
        self.changed = threading.Event()  # set at each change seen
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        last = b""
        while not self.stop.is_set():
            try:
                with open(self.path, "rb") as f:
                    content = f.read()
            except FileNotFoundError:
                content = None
            self.samples += 1
            if content != last:
                self.changed.set()
                last = content
            if content not in self.valid and len(self.invalid) < 5:
                self.invalid.append(content)

    def finish(self):
        self.stop.set()
        self.thread.join(10)
        return self.invalid


class KilledEditor(unittest.TestCase):
    """The editor ended from outside at random moments: whatever ends it,
    rgarch.cfg holds its old seven records or the records of a store, whole.
    Each run is ended at a point found by its output, not by a clock: after
    a random number of menus or prompts; the editor goes on storing values
    while the signal is on its way, so the runs end at varied points of the
    store."""

    KILLS = 15
    SIGNALS = [signal.SIGKILL, signal.SIGHUP, signal.SIGTERM]

    def check_runs(self, option, typed, states, marker, most):
        old = harness.config_records(OLD_VALUES)
        valid = {old} | set(states)
        faults = []
        for sig in self.SIGNALS:
            name = signal.Signals(sig).name
            chance = random.Random(f"{option}{int(sig)}")
            tally = {"old": 0, "stored": 0, "broken": 0, "seen broken": 0, "new file left": 0}
            for run in range(self.KILLS):
                with harness.TempDir() as folder:
                    harness.write_file(os.path.join(folder, "rgarch.cfg"), old)
                    sampler = Sampler(folder, valid)
                    editor = EditorRun(folder, option, typed)
                    editor.wait_for_output(marker, chance.randint(1, most - 1))
                    if run % 2 == 0:
                        # Ended the moment the file is seen to change: in
                        # the middle of a store, or right after one.
                        sampler.changed.clear()
                        sampler.changed.wait(10)
                    editor.end(sig)
                    seen = sampler.finish()
                    content = read_file(folder)
                    tally["old" if content == old else "stored" if content in valid
                          else "broken"] += 1
                    if content not in valid:
                        faults.append(f"{name} run {run}: left {content[:40]!r}")
                    if seen:
                        tally["seen broken"] += 1
                        faults.append(f"{name} run {run}: a reader saw {seen[0]!r:.40}")
                    left = leftovers(folder)
                    if left:
                        tally["new file left"] += 1
                    if sig != signal.SIGKILL and left:
                        # The ending signal removes a new file not yet in place.
                        faults.append(f"{name} run {run}: left {left}")
                    elif left:
                        # What SIGKILL left is no configuration to a backup,
                        # and the next editor removes it.
                        EditorRun(folder, "/D", b"1\rnext\rq\r").finish()
                        if leftovers(folder):
                            faults.append(f"{name} run {run}: the next editor left {left}")
            print(f"\n{option} {name} x{self.KILLS}: {tally}", end="", flush=True)
        self.assertEqual(faults, [])

    def test_many_single_changes_of_the_menu(self):
        changes = 300
        typed = "".join(f"{1 + n % 7}\rvalue {n}\r" for n in range(changes)) + "q\r"
        states, values = [], list(OLD_VALUES)  # the menu starts from what is stored
        for n in range(changes):
            values[n % 7] = f"value {n}"
            states.append(harness.config_records(values))
        self.check_runs("/D", typed.encode(), states, b"Is this correct?", changes)

    def test_the_entry_pass_and_changes_after_it(self):
        changes = 100
        typed = "".join(v + "\r" for v in VALUES)
        typed += "".join(f"{1 + n % 7}\rvalue {n}\r" for n in range(changes)) + "q\r"
        states = [harness.config_records(VALUES[:k]) for k in range(1, 8)]
        values = list(VALUES)
        for n in range(changes):
            values[n % 7] = f"value {n}"
            states.append(harness.config_records(values))
        self.check_runs("/E", typed.encode(), states, b"IE: ", 7 + changes)

    def test_the_entry_pass_ended_before_its_first_value_leaves_the_file(self):
        old = harness.config_records(OLD_VALUES)
        for sig in self.SIGNALS:
            with self.subTest(signal=signal.Signals(sig).name), harness.TempDir() as folder:
                harness.write_file(os.path.join(folder, "rgarch.cfg"), old)
                editor = EditorRun(folder, "/E", b"C:\\R", keep_input_open=True)
                self.assertTrue(editor.wait_for_output(SLOT_PROMPTS[0][1].encode(), 1))
                harness.wait_for_key_wait(editor.process.pid, what="the first entry")
                editor.end(sig)
                self.assertEqual(read_file(folder), old)
                self.assertEqual(leftovers(folder), [])


def report_of(output):
    """The fatal report's line of a run's output, or None."""
    for line in output.decode("latin-1").split("\r\n"):
        if " in module " in line:
            return line
    return None


class LockedDuringAnEdit(unittest.TestCase):
    def test_backups_restores_and_a_second_editor_are_refused_across_every_rewrite(self):
        changes = 2000
        typed = "".join(f"{1 + n % 7}\rvalue {n}\r" for n in range(changes)).encode()
        with harness.TempDir() as folder:
            harness.write_file(os.path.join(folder, "rgarch.cfg"),
                               harness.config_records(OLD_VALUES))
            # The editor stays in its menu once its changes are made.
            editor = EditorRun(folder, "/D", typed, keep_input_open=True)
            self.assertTrue(editor.wait_for_output(b"Is this correct?", 2))
            sampler = Sampler(folder, set())
            outcomes, while_rewriting = [], 0
            try:
                kinds = [("/B", b""), ("/U", b""), ("/D", b"3\rsecond\rq\r")]
                for attempt in range(30):
                    option, typed_in = kinds[attempt % 3]
                    before = sampler.samples
                    sampler.changed.clear()
                    result = subprocess.run([harness.ARCHSET, option], cwd=folder, input=typed_in,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            env=harness.clean_env(), timeout=60)
                    if sampler.changed.is_set() and sampler.samples > before:
                        while_rewriting += 1
                    outcomes.append((option, report_of(result.stdout)))
            finally:
                sampler.finish()
                editor.feeder.join(60)
                editor.process.stdin.write(b"q\r")
                editor.process.stdin.close()
                self.assertEqual(editor.finish(), 0)
            refused = [o for o in outcomes if o[1] and o[1].startswith("Permission denied in module")]
            self.assertEqual(refused, outcomes)
            print(f"\n{len(outcomes)} refused, {while_rewriting} while the file was being rewritten",
                  end="", flush=True)
            self.assertGreater(while_rewriting, 0, "no attempt met a rewrite")
            # The editor's last change is what the file holds.
            values = [""] * 7
            for n in range(changes):
                values[n % 7] = f"value {n}"
            self.assertEqual(read_file(folder), harness.config_records(values))
            self.assertEqual(leftovers(folder), [])


class FullDisk(unittest.TestCase):
    def test_a_full_disk_during_a_store_leaves_the_old_file(self):
        if os.geteuid() != 0:
            self.skipTest("a full disk needs a tmpfs mount, which needs root")
        with harness.TempDir() as folder:
            mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder],
                                   capture_output=True)
            if mount.returncode != 0:
                self.skipTest("a full disk needs a tmpfs mount, which failed: "
                              + mount.stderr.decode(errors="replace").strip())
            self.addCleanup(subprocess.run, ["umount", "-l", folder], check=True)
            old = harness.config_records(OLD_VALUES)
            harness.write_file(os.path.join(folder, "rgarch.cfg"), old)
            filler = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
            try:
                while os.write(filler, b"\0" * 4096) > 0:
                    pass
            except OSError:
                pass  # full
            finally:
                os.close(filler)
            for option, typed in [("/D", b"1\rnew\rq\r"), ("/E", b"C:\\RG\r")]:
                with self.subTest(option=option):
                    run = EditorRun(folder, option, typed)
                    self.assertEqual(run.finish(), 0)
                    self.assertRegex(report_of(run.output) or "", r"^Disk full in module ")
                    self.assertEqual(read_file(folder), old)
                    self.assertEqual(sorted(os.listdir(folder)), ["filler", "rgarch.cfg"])


class Redirected(unittest.TestCase):
    def run_editor(self, folder, option, typed, stack_kib=None, as_nobody=False):
        harness.binary("archset")
        argv = [harness.ARCHSET, option]
        if stack_kib:
            argv = ["/bin/sh", "-c", f'ulimit -s {stack_kib} && exec "$0" "$1"'] + argv
        if as_nobody and os.geteuid() == 0:  # permission bits do not stop root
            argv = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + argv
        result = subprocess.run(argv, cwd=folder, input=typed.encode("latin-1"),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=harness.clean_env(), timeout=300, start_new_session=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_review_menu_alone_leaves_the_file_until_the_first_change(self):
        with harness.TempDir() as folder:
            with open(os.path.join(folder, "rgarch.cfg"), "wb") as f:
                f.write(b"whatever was there")
            self.run_editor(folder, "/D", "q\r")
            self.assertEqual(read_file(folder), b"whatever was there")
            self.run_editor(folder, "/d", "2\r  C:\\RG\\DATA  \rQ\r")
            self.assertEqual(read_file(folder), harness.config_records(["", "C:\\RG\\DATA", "", "", "", "", ""]))

    def test_review_menu_alone_over_a_file_a_backup_cannot_read_shows_empty_values(self):
        # Nothing is reported for the file that was only read; a change
        # stores the one value with six empty ones, or fails as any store
        # there fails.
        empty_menu = b"Is this correct?\r\n" + b"".join(
            label.encode() + b"\r\n\r\n" for label in LABELS) + b"\r\n" + MENU_PROMPT.encode()
        records = harness.config_records(VALUES)

        def file_of(content):
            return lambda path: harness.write_file(path, content)

        def unreadable(path):
            harness.write_file(path, records)
            os.chmod(path, 0)

        cases = [
            # name, how rgarch.cfg is made, the report of a change
            ("no file", lambda path: None, None),
            ("empty", file_of(b""), None),
            ("six records", file_of(harness.config_records(VALUES[:6])), None),
            ("lines ended by LF alone", file_of(records.replace(b"\r", b"")), None),
            ("a value too long", file_of(b'"' + b"x" * 32768 + b'"\r\n' + records), None),
            ("a folder in its place", os.mkdir, "Path/File access error"),
            ("unreadable", unreadable, "Path/File access error"),
            ("locked by another program", file_of(records), "Permission denied"),
        ]
        for name, make, report in cases:
            with self.subTest(name), harness.TempDir() as folder:
                os.chmod(folder, 0o777)
                path = os.path.join(folder, "rgarch.cfg")
                make(path)
                holder = None
                if name == "locked by another program":
                    holder = os.open(path, os.O_RDONLY)
                    fcntl.flock(holder, fcntl.LOCK_EX)
                try:
                    def state():
                        if os.path.isdir(path):
                            return "folder"
                        if not os.path.exists(path):
                            return None
                        os.chmod(path, 0o600)
                        content = read_file(folder)
                        if name == "unreadable":
                            os.chmod(path, 0)
                        return content
                    before = state()
                    out = self.run_editor(folder, "/D", "q\r", as_nobody=name == "unreadable")
                    self.assertIn(empty_menu + b" q\r\n", out)
                    self.assertIsNone(report_of(out))
                    self.assertEqual(state(), before)
                    self.assertEqual(leftovers(folder), [])

                    out = self.run_editor(folder, "/D", "2\rX\rq\r",
                                          as_nobody=name == "unreadable")
                    self.assertIn(empty_menu, out)
                    if report:
                        self.assertRegex(report_of(out) or "", f"^{report} in module ")
                        self.assertEqual(state(), before)
                    else:
                        self.assertIsNone(report_of(out))
                        self.assertEqual(read_file(folder),
                                         harness.config_records(["", "X", "", "", "", "", ""]))
                    self.assertEqual(leftovers(folder), [])
                finally:
                    if holder is not None:
                        os.close(holder)

    def test_input_that_ends_before_the_first_value_leaves_the_file(self):
        # Only a carriage return ends a value: lines ended by LF alone run
        # into one value that the end of the input cuts off.
        with harness.TempDir() as folder:
            old = harness.config_records(OLD_VALUES)
            harness.write_file(os.path.join(folder, "rgarch.cfg"), old)
            out = self.run_editor(folder, "/E", "C:\\RG\nC:\\RG\\DATA\n")
            self.assertIn(b"Input past end of file", out)
            self.assertEqual(read_file(folder), old)
            self.assertEqual(leftovers(folder), [])

    def test_twenty_thousand_changes_in_a_small_stack(self):
        # Each change passes from the menu to the entry and back: as steps of
        # one loop this runs in 256 KiB of stack however long it goes on.
        with harness.TempDir() as folder:
            typed = "".join(f"{1 + n % 7}\rvalue {n}\r" for n in range(20000)) + "q\r"
            out = self.run_editor(folder, "/D", typed, stack_kib=256)
            self.assertEqual(out.count(b"Is this correct?\r\n"), 20001)
            last = {1 + n % 7: f"value {n}" for n in range(20000 - 7, 20000)}
            self.assertEqual(read_file(folder), harness.config_records([last[slot] for slot in range(1, 8)]))


if __name__ == "__main__":
    harness.main()
