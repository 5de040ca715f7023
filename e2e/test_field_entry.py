"""Keyboard field entry in a real pseudo-terminal: keys as terminals send
them, the lone Esc, the break, the cursor shapes and the function-key line;
and with standard input and output redirected."""

import re
import tempfile
import time
import unittest

import harness

PROMPT = "? "
REPORT = re.compile(r"^Input past end of file in module ARCHSET  at address "
                    r"[0-9A-F]{4}:[0-9A-F]{4}$")
UNDERLINE = b"\x1b[4 q"
BLOCK = b"\x1b[2 q"
SHOW = b"\x1b[?25h"
HIDE = b"\x1b[?25l"


def hex_of(text):
    return "".join(f"{b:02X}" for b in text.encode("latin-1")) or "-"


class Entry:
    """The probe in a terminal, waiting at its first prompt."""

    def __init__(self, rows=25):
        self.term = harness.Terminal([harness.binary("field_entry_probe"), PROMPT], rows=rows)
        self.term.wait_for(lambda: self.term.line(1) == PROMPT.rstrip(), what="the prompt")
        self.term.settle()

    def keys(self, *chunks, pause=0.0):
        for chunk in chunks:
            self.term.send(chunk)
            if pause:
                time.sleep(pause)
        self.term.settle()

    def value_line(self, value):
        return "VALUE " + hex_of(value)

    def finish(self):
        self.keys("\x15quit\r")  # Ctrl-U erases what is typed
        return self.term.wait_exit()

    def last_cursor_state(self):
        """The cursor as the bytes so far leave it: hidden, or its shape."""
        raw = bytes(self.term.raw)
        if raw.rfind(SHOW) < raw.rfind(HIDE) or raw.rfind(SHOW) < 0:
            return "hidden"
        return "block" if raw.rfind(BLOCK) > raw.rfind(UNDERLINE) else "underline"


class EditingKeys(unittest.TestCase):
    def test_keys_as_each_terminal_sends_them(self):
        cases = [
            # xterm: CSI arrows, Home, Ins, Del
            (("abcdef", "\x1b[D\x1b[D", "\x1b[2~", "XY", "\x1b[H", "\x1b[3~"), "bcdXYef"),
            # application cursor mode and tmux's Home and End
            (("abcdef", "\x1bOD", "\x1bOD", "Z", "\x1b[1~", "Q", "\x1b[4~", "!"), "QbcdZf!"),
            # Ctrl-Left, Ctrl-End, rxvt's Home
            (("one two three", "\x1b[1;5D", "\x1b[1;5D", "\x1b[1;5F", "\x1b[7~", "O", "\x1b[8~", "x"),
             "One x"),
            # F1, Up and an unknown sequence change nothing
            (("ab", "\x1bOP", "\x1b[A", "\x1b[99x", "c"), "abc"),
        ]
        entry = Entry()
        line = 1
        for keys, value in cases:
            entry.keys(*keys)
            self.assertEqual(entry.term.line(line), PROMPT + value)
            entry.keys("\r")
            self.assertEqual(entry.term.line(line + 1), entry.value_line(value.strip()))
            line += 2
        self.assertEqual(entry.finish(), 0)

    def test_cursor_follows_the_editing(self):
        entry = Entry()
        entry.keys("abcdef", "\x1b[D\x1b[D\x1b[D")
        self.assertEqual(entry.term.cursor(), (1, len(PROMPT) + 4))
        entry.keys("\x1b[H")
        self.assertEqual(entry.term.cursor(), (1, len(PROMPT) + 1))
        self.assertEqual(entry.finish(), 0)

    def test_lone_escape_erases_the_line(self):
        entry = Entry()
        entry.keys("abc")
        entry.keys("\x1b", pause=0.3)  # longer than the Esc timeout
        entry.keys("x")
        self.assertEqual(entry.term.line(1), PROMPT + "x")
        entry.keys("\r")
        self.assertEqual(entry.term.line(2), entry.value_line("x"))
        self.assertEqual(entry.finish(), 0)

    def test_a_paste_arrives_whole(self):
        entry = Entry()
        text = "".join(chr(ord("a") + i % 26) for i in range(200))
        entry.keys(text + "\r")
        self.assertEqual([entry.term.line(n) for n in (1, 2, 3)],
                         [PROMPT + text[:78], text[78:158], text[158:]])
        # The value's line is 406 characters long: lines 4 to 9.
        self.assertEqual("".join(entry.term.line(n) for n in range(4, 10)),
                         entry.value_line(text))
        self.assertEqual(entry.finish(), 0)


class BreakKey(unittest.TestCase):
    def test_ctrl_c_after_text_shows_break_and_waits_for_a_key(self):
        entry = Entry()
        entry.keys("C:\\RG", "\x1b[H")  # the cursor is moved to the end first
        entry.keys("\x03")
        term = entry.term
        term.wait_for_text("Hit any key to return to system")
        self.assertEqual(term.line(1), PROMPT + "C:\\RG*Break*")
        self.assertEqual(term.line(2), "Hit any key to return to system")
        term.wait_for_key_wait(what="the key wait")  # past its pause
        term.send("k")
        self.assertEqual(term.wait_exit(), 0)


class CursorAndFunctionKeys(unittest.TestCase):
    def test_cursor_shape_follows_insert_mode(self):
        entry = Entry()
        self.assertEqual(entry.last_cursor_state(), "underline")
        entry.keys("a", "\x1b[2~")
        self.assertEqual(entry.last_cursor_state(), "block")
        entry.keys("b")
        self.assertEqual(entry.last_cursor_state(), "block")
        entry.keys("\x1b[D")
        self.assertEqual(entry.last_cursor_state(), "underline")
        entry.keys("\x1b[2~")
        self.assertEqual(entry.last_cursor_state(), "block")
        entry.keys("\r")  # the next entry starts in overwrite mode
        self.assertEqual(entry.last_cursor_state(), "underline")
        self.assertEqual(entry.finish(), 0)
        # At the end the terminal's own cursor shape is put back, shown.
        raw = bytes(entry.term.raw)
        self.assertGreater(raw.rfind(b"\x1b[0 q"), max(raw.rfind(UNDERLINE), raw.rfind(BLOCK)))
        self.assertGreater(raw.rfind(SHOW), raw.rfind(HIDE))

    def test_function_key_line_switched_by_ctrl_t_and_kept(self):
        entry = Entry()
        entry.keys("ab", "\x14")
        labels = "       ".join(str(n) for n in range(1, 10)) + "       10"
        self.assertEqual(entry.term.line(25), labels)
        self.assertEqual(entry.term.line(1), PROMPT + "ab")
        self.assertEqual(entry.term.cursor(), (1, len(PROMPT) + 3))
        entry.keys("\r")
        self.assertEqual(entry.term.line(25), labels)  # kept for the next entry
        entry.keys("\x14")
        self.assertEqual(entry.term.line(25), "")
        self.assertEqual(entry.finish(), 0)


class Redirected(unittest.TestCase):
    def run_probe(self, data):
        with tempfile.TemporaryFile() as stdin:
            stdin.write(data)
            stdin.seek(0)
            return harness.run([harness.binary("field_entry_probe"), PROMPT], stdin=stdin)

    def test_input_bytes_are_keys_and_its_end_is_reported(self):
        result = self.run_probe(b"ab\x08c\r\n  \"x,y\"\r\n1,2\rz\x00\r")
        self.assertEqual(result.returncode, 0)
        lines = result.stdout.decode("latin-1").split("\r\n")
        self.assertEqual(lines[0:2], [PROMPT + "ac", "VALUE " + hex_of("ac")])
        self.assertEqual(lines[2:4], [PROMPT + "  \"x,y\"", "VALUE " + hex_of("x,y")])
        self.assertEqual(lines[4:7], [PROMPT + "1,2", "", "Redo from start"])
        self.assertEqual(lines[7:9], [PROMPT + "z\xfe", "VALUE " + hex_of("z\xfe")])
        # Then the input ends in the middle of an entry.
        self.assertEqual(lines[9], PROMPT)
        self.assertRegex(lines[10], REPORT)
        self.assertEqual(lines[11:], [""])


if __name__ == "__main__":
    harness.main()
