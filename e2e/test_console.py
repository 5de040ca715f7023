"""The console on a terminal emulator: the text area scrolls under the
function-key line, glyphs and colours show as the screen model has them, and
the terminal is handed to a command and taken back at its cursor without
losing the keys typed meanwhile."""

import os
import shutil
import subprocess
import time
import unittest

import harness


class Screen(unittest.TestCase):
    def test_text_area_scrolls_under_the_function_key_line(self):
        probe = harness.binary("screen_probe")
        term = harness.Terminal([probe, "scroll"])
        self.assertEqual(term.wait_exit(), 0)
        for line in range(1, 24):
            self.assertEqual(term.line(line), f"line {line + 7}")
            self.assertEqual(term.colour(line, 1), harness.CYAN if (line + 7) % 2 else harness.LIGHT_CYAN,
                             f"line {line}")
        self.assertEqual(term.line(24), "\u263a\u2502\u2588")
        self.assertEqual(term.colour(24, 1), harness.BRIGHT_WHITE)
        self.assertEqual(term.line(25).split(), [str(n) for n in range(1, 11)])
        self.assertEqual(term.line(25)[8], "2")
        self.assertEqual(term.cursor(), (24, 4))
        # The terminal scrolled its region: no line was drawn twice.
        self.assertEqual(term.raw.count(b"line 30"), 1)
        self.assertNotIn(b"\x1b[?1049h", term.raw)


class HandOver(unittest.TestCase):
    def test_taken_back_at_the_cursor_keeping_typed_keys(self):
        probe = harness.binary("screen_probe")
        term = harness.Terminal([probe, "takeback"])
        term.wait_for_text("command output")
        term.send("xy")
        self.assertEqual(term.wait_exit(), 0)
        self.assertEqual(term.line(1), "before")
        self.assertEqual(term.line(2), "command output")
        # The keys were echoed in the terminal's own mode; the position asked
        # of the terminal puts the output after them.
        self.assertEqual(term.line(3), "xyafter")
        self.assertEqual(term.colour(3, 3), harness.LIGHT_CYAN)
        self.assertEqual(term.line(4), "keys: 78 79")
        self.assertEqual(term.cursor(), (5, 1))

    def test_taken_back_on_the_last_line_scrolls_the_text_area(self):
        # pyte keeps its margins on a bare CSI r, so this one runs in tmux.
        probe = harness.binary("screen_probe")
        if not shutil.which("tmux"):
            self.skipTest("tmux is not installed")
        socket = f"archset-console-{os.getpid()}"
        tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
        subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25",
                               f"{probe} bottom; sleep 10"], check=True, env=harness.clean_env())
        try:
            deadline = time.monotonic() + 10
            while True:
                lines = subprocess.run(tmux + ["capture-pane", "-p"], check=True,
                                       capture_output=True, text=True).stdout.split("\n")
                if "after" in lines[23] or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
        finally:
            subprocess.run(tmux + ["kill-server"], capture_output=True)
        # "The command" wrote over line 25 and scrolled the whole screen twice;
        # taken back on line 25, the text area scrolls and output goes on at
        # column 1 of line 24, while line 25 keeps what the command left.
        self.assertEqual(lines[20].rstrip(), "last")
        self.assertTrue(lines[21].startswith("one "), lines[21])
        self.assertEqual(lines[22].rstrip(), "two")
        self.assertEqual(lines[23].rstrip(), "after")
        self.assertEqual(lines[24].rstrip(), "")


if __name__ == "__main__":
    harness.main()
