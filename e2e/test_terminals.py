"""The program under every kind of terminal a sysop uses, as TERM names it:
what it writes follows the terminal's own terminfo entry, the screen drawn
is the same wherever the terminal can show it, a terminal without cursor
addressing gets no escape sequence at all, and typed UTF-8 is stored as the
code page's bytes."""

import json
import os
import re
import subprocess
import sys
import unittest

import harness

# The terminals and what their entries offer; None is an unset TERM.
ADDRESSABLE = ["xterm-256color", "xterm", "screen", "tmux-256color", "linux", "vt100", "vt220"]
UNADDRESSABLE = ["dumb", None, "archset-no-such-terminal"]
COLOURED = {"xterm-256color", "xterm", "screen", "tmux-256color", "linux"}

MENU_PROMPT = "Start changing at which path (1-6) (Q=Quit)?"
LAST_SLOT_HINT = "IE: A"

# What the run is given, slot by slot: the first with Ctrl-T to show the
# function-key line, two refused lines (whose "Redo from start" scrolls the
# text area past line 24 later) and editing keys (Left, Ins, a character put
# in, End, a character and Backspace), then UTF-8 typed and pasted.
EURO = "\u20ac".encode()
E_ACUTE = "\u00e9".encode()
U_UMLAUT = "\u00fc".encode()
SLOTS = [
    [b"\x14", b"1,2", b"\r", b"3,4", b"\r",
     b"C:\\G", b"\x1b[D", b"\x1b[2~", b"R", b"\x1b[F", b"x", b"\x7f", b"\r"],
    [E_ACUTE, b"\r"],  # one cell, stored as 82
    [EURO, b"M", b"\r"],  # not in the code page: the bell, nothing stored
    [b"a" + E_ACUTE + EURO + b"b" + U_UMLAUT + b"\r"],  # a paste
    [b"C:\\RG\\PROTOCOL", b"\r"],
    [b"C:\\RG\\MSGS", b"\r"],
    [b"A", b"\r"],
]
STORED = [b"C:\\RG", b"\x82", b"M", b"a\x82b\x81", b"C:\\RG\\PROTOCOL", b"C:\\RG\\MSGS", b"A"]

# Lists every escape sequence and control byte that the entry's string
# capabilities produce, filled in with the library; run once per entry,
# since a process reads one entry only.
EXPAND = r"""
import curses, json, re, subprocess, sys
term = sys.argv[1]
curses.setupterm(term, 1)
names = []
listing = subprocess.run(["infocmp", "-1", "-x", term], capture_output=True, text=True).stdout
for line in listing.splitlines():
    m = re.match(r"\t([A-Za-z0-9_]+)=", line)
    if m:
        names.append(m.group(1))
produced = set()
for name in names:
    value = curses.tigetstr(name)
    if not value:
        continue
    text = value.decode("latin-1")
    if "%p3" in text or "%p4" in text or "%s" in text:
        combos = []  # none that the program uses, or string parameters
    elif "%p2" in text:
        combos = [(a, b) for a in range(31) for b in range(91)]
    elif "%p1" in text:
        combos = [(a,) for a in range(256)]
    else:
        combos = [()]
    for params in combos:
        try:
            filled = curses.tparm(value, *params) if params else value
        except curses.error:
            continue
        produced.add(re.sub(rb"\$<[^>]*>", b"", filled).hex())
print(json.dumps(sorted(produced)))
"""


def sequences(data):
    """The escape sequences and the control bytes (other than CR, LF, BS and
    BEL) in what a program wrote, in order."""
    found = []
    i = 0
    while i < len(data):
        byte = data[i]
        if byte == 0x1B:
            j = i + 1
            if j < len(data) and data[j] == ord("["):
                j += 1
                while j < len(data) and 0x20 <= data[j] <= 0x3F:
                    j += 1
                j += 1  # the final byte
            elif j < len(data) and 0x20 <= data[j] <= 0x2F:
                j += 2  # a character set: ESC ( B
            else:
                j += 1
            found.append(bytes(data[i:j]))
            i = j
        elif byte < 0x20 and byte not in (0x0D, 0x0A, 0x08, 0x07):
            found.append(bytes([byte]))
            i += 1
        else:
            i += 1
    return found


def entry_sequences(term):
    out = subprocess.run([sys.executable, "-c", EXPAND, term], capture_output=True, check=True,
                         env=harness.clean_env(TERM=term)).stdout
    allowed = set()
    for filled in json.loads(out):
        allowed.update(sequences(bytes.fromhex(filled)))
    return allowed


def environment(term):
    env = harness.clean_env(LANG="C.UTF-8", LC_ALL="C.UTF-8")
    if term is None:
        env.pop("TERM", None)
    else:
        env["TERM"] = term
    return env


def emulated(data, sixteen):
    """The screen that data draws, as pyte reads it back. With sixteen
    colours a colour number 30-37 also ends the bold that pyte gives 90-97,
    as it is on a terminal with sixteen colours."""
    import pyte

    class Screen(pyte.Screen):
        def select_graphic_rendition(self, *attrs, **kwargs):
            super().select_graphic_rendition(*attrs, **kwargs)
            if sixteen and any(30 <= a <= 37 for a in attrs):
                self.cursor.attrs = self.cursor.attrs._replace(bold=False)

    screen = Screen(80, 25)
    pyte.ByteStream(screen).feed(data)
    return screen


class Run:
    """One run of /E through the fixed script: the first screen, every slot,
    the menu, the end. Keeps all the bytes written and the screens seen."""

    def __init__(self, term, folder):
        harness.binary("archset")
        self.term = harness.Terminal([harness.ARCHSET, "/E"], cwd=folder, env=environment(term))
        t = self.term
        t.settle()
        self.first_screen = bytes(t.raw)
        marks = {"first": len(t.raw)}
        for number, keys in enumerate(SLOTS):
            for key in keys:
                t.send(key)
                t.settle(quiet=0.05)
            if number == 0:
                marks["after slot 1"] = len(t.raw)
            if number == len(SLOTS) - 2:
                marks["before the menu"] = len(t.raw)
        t.settle()
        marks["menu"] = len(t.raw)
        sixteen = term in ("xterm-256color", "tmux-256color")
        self.screens = {}
        for name, mark in marks.items():
            self.screens[name] = list(emulated(bytes(t.raw[:mark]), sixteen).display)
        menu = emulated(bytes(t.raw), sixteen)
        # The colours of the glyphs: a blank shows only its background,
        # black everywhere.
        self.menu_colours = [[harness.pc_colour(menu.buffer[y][x]) for x in range(80)
                              if menu.buffer[y][x].data != " "] for y in range(25)]
        t.send("q\r")
        self.status = t.wait_exit()
        self.raw = bytes(t.raw)
        with open(os.path.join(folder, "rgarch.cfg"), "rb") as f:
            self.config = f.read()


class EveryTerminal(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.runs = {}
        for term in ADDRESSABLE + UNADDRESSABLE:
            with harness.TempDir() as folder:
                cls.runs[term] = Run(term, folder)

    def test_each_run_stores_the_code_pages_bytes(self):
        expected = b"".join(b'"' + value + b'"\r\n' for value in STORED)
        for term, run in self.runs.items():
            with self.subTest(term=term):
                self.assertEqual(run.status, 0)
                self.assertEqual(run.config, expected)
                # The euro sign, typed and pasted, rang the bell twice.
                self.assertEqual(run.raw.count(b"\a"), 2)

    def test_every_sequence_written_is_one_the_entry_produces(self):
        for term in ADDRESSABLE:
            with self.subTest(term=term):
                allowed = entry_sequences(term)
                written = sequences(self.runs[term].raw)
                self.assertTrue(written)
                foreign = sorted({s for s in written if s not in allowed})
                self.assertEqual(foreign, [], f"not in the {term} entry")
                self.assertNotIn(b"$<", self.runs[term].raw)

    def test_colours_and_cursor_shapes_only_where_the_entry_has_them(self):
        for term in ADDRESSABLE:
            raw = self.runs[term].raw
            with self.subTest(term=term):
                colours = set(re.findall(rb"\x1b\[(\d+)m", raw)) - {b"0", b"1"}
                self.assertEqual(bool(colours), term in COLOURED)
                # Bright colours by number only where the entry has sixteen.
                self.assertEqual(b"97" in colours, term in ("xterm-256color", "tmux-256color"))
                shapes = re.search(rb"\x1b\[\d q", raw) is not None
                self.assertEqual(shapes, term in ("xterm-256color", "xterm", "tmux-256color"))
                self.assertEqual(b"\x1b[?8c" in raw, term == "linux")  # the insert-mode block
                self.assertEqual(b"\x1b[?25l" in raw, term != "vt100")

    def test_the_screen_drawn_is_the_same_on_every_addressable_terminal(self):
        reference = self.runs["xterm-256color"]
        self.assertIn(MENU_PROMPT, reference.screens["menu"][16])
        # Each typed character one cell: 82 shows as e acute, 81 as u umlaut.
        self.assertEqual(reference.screens["menu"][4].rstrip(), "\u00e9")
        self.assertEqual(reference.screens["menu"][8].rstrip(), "a\u00e9b\u00fc")
        for name, screen in reference.screens.items():
            if name != "first":
                self.assertEqual(screen[24].split(), [str(n) for n in range(1, 11)], name)
        self.assertEqual(reference.screens["after slot 1"][8].rstrip(), "C:\\RG")
        # The text area has scrolled: the slot of the drive on line 24.
        self.assertTrue(any("IE: A" in line for line in reference.screens["before the menu"]))
        for term in ADDRESSABLE:
            run = self.runs[term]
            with self.subTest(term=term):
                for name, screen in reference.screens.items():
                    self.assertEqual(run.screens[name], screen, name)
                if term in COLOURED:
                    self.assertEqual(run.menu_colours, reference.menu_colours)
                else:
                    self.assertEqual({c for line in run.menu_colours for c in line}, {7})

    def test_without_cursor_addressing_no_escape_sequence_at_all(self):
        plain = self.runs["dumb"].raw
        for term in UNADDRESSABLE:
            with self.subTest(term=term):
                raw = self.runs[term].raw
                self.assertEqual(sequences(raw), [])
                self.assertEqual(raw, plain)
        # Printed text as to a redirected output; the entry line as typed,
        # Backspace rubbing out, the menu's prompt and the line after it.
        self.assertIn(b"\r\nIE: C:\\RG (DO NOT INCLUDE \\ AT END!)\r\n", plain)
        self.assertIn(b"1,2\r\n\r\nRedo from start\r\n3,4\r\n", plain)
        self.assertIn(b"C:\\G\r\nC:\\RGx\b \b\r\n", plain)
        self.assertIn(b"a\xc3\xa9\x07b\xc3\xbc\r\n", plain)
        self.assertIn(MENU_PROMPT.encode() + b" q\r\n", plain)

    def test_first_screen_is_no_more_than_435_bytes(self):
        for term in ADDRESSABLE:
            with self.subTest(term=term):
                self.assertLessEqual(len(self.runs[term].first_screen), 435)


class DumbTerminalKeys(unittest.TestCase):
    def test_esc_and_ctrl_u_start_the_line_afresh(self):
        with harness.TempDir() as folder:
            term = harness.Terminal([harness.binary("archset"), "/E"], cwd=folder,
                                    env=environment("dumb"))
            term.settle()
            mark = len(term.raw)
            # Each key once what the one before shows is there: a lone Esc is
            # told from Alt with the next key by a pause.
            for key, shown in [(b"abc", b"abc"), (b"\x1b", b"abc\r\n"), (b"de", b"de"),
                               (b"\x15", b"de\r\n"), (b"f", b"f")]:
                term.send(key)
                term.wait_for(lambda: term.raw.endswith(shown), what=repr(shown))
            # The break, and the key wait of any terminal.
            term.send(b"\x03")
            term.wait_for(lambda: term.raw.endswith(b"Hit any key to return to system"))
            # Keys typed in the first moment of the wait are thrown away: the
            # key goes once the wait is past its pause.
            term.wait_for_key_wait(what="the key wait")
            term.send(b"x")
            term.wait_exit()
            # (Keys typed after the end are echoed by the terminal itself.)
            self.assertEqual(bytes(term.raw[mark:]).rstrip(b"x"),
                             b"abc\r\nde\r\nf*Break*\r\nHit any key to return to system\r\n")


if __name__ == "__main__":
    unittest.main()
