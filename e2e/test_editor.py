"""The configuration editor (/E and /D) as a user drives it: in a terminal,
and with standard input and output redirected."""

import os
import subprocess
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


class Redirected(unittest.TestCase):
    def run_editor(self, folder, option, typed, stack_kib=None):
        harness.binary("archset")
        argv = [harness.ARCHSET, option]
        if stack_kib:
            argv = ["/bin/sh", "-c", f'ulimit -s {stack_kib} && exec "$0" "$1"'] + argv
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
