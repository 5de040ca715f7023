"""The program's start, its help screen, the fatal report and its ends, as
a user sees them in a terminal and as a script sees them on a pipe."""

import os
import re
import signal
import unittest

import harness

BANNER, BANNER_COLOURS, HELP = harness.BANNER, harness.BANNER_COLOURS, harness.HELP
REPORT = re.compile(r"^File not found in module ARCHSET  at address [0-9A-F]{4}:[0-9A-F]{4}$")


def stty_wrapped(archset_args, cwd):
    """A shell line that records the terminal's settings before and after
    the program, and its exit status."""
    args = " ".join(archset_args)
    inner = f"echo $$ > pid; exec {harness.ARCHSET} {args}"
    return ["/bin/sh", "-c",
            f"stty -g > before; sh -c '{inner}'; echo $? > status; stty -g > after"]


class HelpScreen(unittest.TestCase):
    def test_help_in_its_colours_stays_on_the_screen(self):
        harness.binary("archset")
        term = harness.Terminal([harness.ARCHSET, "/X"])
        self.assertEqual(term.wait_exit(), 0)
        # The process has ended: what the emulator shows is what it left.
        self.assertEqual(term.line(1), BANNER)
        for i, text in enumerate(HELP):
            self.assertEqual(term.line(2 + i), text)
        for column, colour in enumerate(BANNER_COLOURS, start=1):
            self.assertEqual(term.colour(1, column), colour, f"banner column {column}")
        self.assertEqual(term.colour(2, 1), harness.CYAN)
        for line in range(3, 8):
            self.assertEqual(term.colour(line, 3), harness.LIGHT_CYAN, f"line {line}")
        self.assertEqual(term.cursor(), (8, 1))
        self.assertNotIn(b"\x1b[?1049h", term.raw)  # never the alternate screen
        self.assertNotIn(b"\x1b[?47h", term.raw)

    def test_a_small_terminal_scrolls_the_text_area_only(self):
        harness.binary("archset")
        term = harness.Terminal([harness.ARCHSET], rows=8)
        self.assertEqual(term.wait_exit(), 0)
        # Seven lines in a text area of seven: the last line end scrolls the
        # banner off; line 8 is never written.
        self.assertEqual([term.line(n) for n in range(1, 7)], HELP)
        self.assertEqual(term.line(7), "")
        self.assertEqual(term.line(8), "")

    def test_redirected_output_is_plain_bytes(self):
        harness.binary("archset")
        result = harness.run([harness.ARCHSET, "/?"])
        self.assertEqual(result.returncode, 0)
        expected = "".join(line + "\r\n" for line in [BANNER] + HELP).encode()
        self.assertEqual(result.stdout, expected)


class FatalReport(unittest.TestCase):
    def test_missing_configuration_report_and_key_wait(self):
        harness.binary("archset")
        with harness.TempDir() as scratch:
            term = harness.Terminal([harness.ARCHSET, "/B"], cwd=scratch)
            term.wait_for_text("Hit any key to return to system")
            self.assertEqual(term.line(1), BANNER)
            self.assertEqual(term.line(2), "")
            self.assertRegex(term.line(3), REPORT)
            self.assertEqual(term.line(4), "")
            self.assertEqual(term.line(5), "Hit any key to return to system")
            term.wait_for_key_wait(what="the key wait")  # past the pause: this key answers it
            term.send("x")
            self.assertEqual(term.wait_exit(), 0)
            self.assertEqual(term.cursor(), (6, 1))

    def test_redirected_report_has_no_key_wait(self):
        harness.binary("archset")
        with harness.TempDir() as scratch:
            result = harness.run([harness.ARCHSET, "/b"], cwd=scratch)
            self.assertEqual(result.returncode, 0)
            lines = result.stdout.decode().split("\r\n")
            self.assertEqual(lines[0], BANNER)
            self.assertEqual(lines[1], "")
            self.assertRegex(lines[2], REPORT)
            self.assertEqual(lines[3:], [""])

    def test_redirected_input_shows_the_report_without_key_wait(self):
        harness.binary("archset")
        with harness.TempDir() as scratch:
            term = harness.Terminal(["/bin/sh", "-c", f"{harness.ARCHSET} /B < /dev/null"],
                                    cwd=scratch)
            self.assertEqual(term.wait_exit(), 0)
            self.assertRegex(term.line(3), REPORT)
            self.assertFalse(any("Hit any key" in line for line in term.lines()))


class TerminalRestored(unittest.TestCase):
    def run_wrapped(self, args, action=None):
        with harness.TempDir() as scratch:
            term = harness.Terminal(stty_wrapped(args, scratch), cwd=scratch)
            term.cwd = scratch
            if action:
                action(term)
            term.wait_exit(timeout=15)
            with open(os.path.join(scratch, "before")) as f:
                before = f.read()
            with open(os.path.join(scratch, "after")) as f:
                after = f.read()
            with open(os.path.join(scratch, "status")) as f:
                status = int(f.read())
            return before, after, status, term

    def test_after_a_normal_end(self):
        harness.binary("archset")
        before, after, status, _ = self.run_wrapped([])
        self.assertEqual(status, 0)
        self.assertEqual(before, after)

    def test_after_a_report(self):
        harness.binary("archset")

        def answer(term):
            term.wait_for_text("Hit any key")
            term.wait_for_key_wait(what="the key wait")
            term.send("\x03")  # Ctrl-C answers the key wait like any key

        before, after, status, _ = self.run_wrapped(["/B"], answer)
        self.assertEqual(status, 0)
        self.assertEqual(before, after)

    def test_after_sigterm(self):
        harness.binary("archset")

        def terminate(term):
            term.wait_for_text("Hit any key")
            with open(os.path.join(term.cwd, "pid")) as f:
                os.kill(int(f.read()), signal.SIGTERM)

        before, after, status, term = self.run_wrapped(["/B"], terminate)
        self.assertEqual(status, 128 + signal.SIGTERM)
        self.assertEqual(before, after)
        self.assertIn(b"\x1b[?25h", term.raw)  # the cursor is shown again


if __name__ == "__main__":
    harness.main()
