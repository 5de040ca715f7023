"""The backup and the restore run as the command interpreter sees them: a
stand-in interpreter, named by COMSPEC, records every start (its argv, its
current directory and one variable of its environment) and does nothing."""

import json
import os
import re
import unittest

import harness

# Records one start per line: argv as hex bytes, the current directory and
# the value of ARCHSET_MARK.
STAND_IN = r"""#!/usr/bin/python3
import json, os, sys
with open(os.environ["ARCHSET_LOG"], "a") as log:
    log.write(json.dumps({"argv": [os.fsencode(a).hex() for a in sys.argv],
                          "cwd": os.getcwd(),
                          "mark": os.environ.get("ARCHSET_MARK")}) + "\n")
"""

BANNER = "ArchivSet ver1.0 Alpha"

VALUES = ["c:\\rg", "C:\\RG\\DATA", "c:\\rg\\misc", "C:\\RG\\MENUS", "C:\\RG\\PROT",
          "c:\\rg\\msgs", "a"]

BACKUP = [
    'DEL "A:\\*.ZIP"',
    'PKZIP.EXE -EX "A:\\BBSMSG.ZIP" "C:\\RG\\MSGS\\*.*"',
    'PKZIP.EXE -EX "A:\\BBSMAIN.ZIP" "C:\\RG\\*.*"',
    'PKZIP.EXE -EX "A:\\BBSDATA.ZIP" "C:\\RG\\DATA\\*.*"',
    'PKZIP.EXE -EX "A:\\BBSMISC.ZIP" "C:\\RG\\MISC\\*.*"',
    'PKZIP.EXE -EX "A:\\BBSMENUS.ZIP" "C:\\RG\\MENUS\\*.*"',
    'PKZIP.EXE -EX "A:\\BBSPROT.ZIP" "C:\\RG\\PROT\\*.*"',
    'COPY ARCHSET.EXE "A:"',
    'COPY RGARCH.CFG "A:"',
]

RESTORE = [
    'MD "C:\\RG"',
    'MD "C:\\RG\\DATA"',
    'MD "C:\\RG\\MISC"',
    'MD "C:\\RG\\MENUS"',
    'MD "C:\\RG\\PROT"',
    'MD "C:\\RG\\MSGS"',
    'PKUNZIP.EXE BBSMSG.ZIP "C:\\RG\\MSGS"',
    'PKUNZIP.EXE BBSMAIN.ZIP "C:\\RG"',
    'PKUNZIP.EXE BBSDATA.ZIP "C:\\RG\\DATA"',
    'PKUNZIP.EXE BBSMISC.ZIP "C:\\RG\\MISC"',
    'PKUNZIP.EXE BBSMENUS.ZIP "C:\\RG\\MENUS"',
    'PKUNZIP.EXE BBSPROT.ZIP "C:\\RG\\PROT"',
    'COPY ARCHSET.EXE "C:\\RG"',
    'COPY RGARCH.CFG "C:\\RG"',
]


def report(message):
    return re.compile("^" + re.escape(message) +
                      r" in module ARCHSET  at address [0-9A-F]{4}:[0-9A-F]{4}$")


class LoggedRun:
    """archset run in a scratch directory with the stand-in as COMSPEC and
    standard input and output redirected."""

    def __init__(self, scratch, option, values):
        self.scratch = scratch
        self.stand_in = os.path.join(scratch, "logcmd")
        with open(self.stand_in, "w") as f:
            f.write(STAND_IN)
        os.chmod(self.stand_in, 0o755)
        self.log = os.path.join(scratch, "starts.log")
        if values is not None:
            with open(os.path.join(scratch, "rgarch.cfg"), "wb") as f:
                f.write(harness.config_records(values))
        env = harness.clean_env(COMSPEC=self.stand_in, ARCHSET_LOG=self.log,
                                ARCHSET_MARK="kept")
        self.result = harness.run([harness.binary("archset"), option], cwd=scratch, env=env)

    def starts(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def lines(self):
        """The command line of every start, as text (bytes as Latin-1)."""
        lines = []
        for start in self.starts():
            argv = [bytes.fromhex(a) for a in start["argv"]]
            # Exactly /C and the line, nothing split off or added.
            assert len(argv) == 3 and argv[1] == b"/C", argv
            lines.append(argv[2].decode("latin-1"))
        return lines

    def output_lines(self):
        return self.result.stdout.decode("latin-1").split("\r\n")


# On its first start, records its ignored signals and waits for Ctrl-C.
BREAK_STAND_IN = r"""#!/usr/bin/python3
import os, sys, time
log = os.environ["ARCHSET_LOG"]
first = not os.path.exists(log)
with open(log, "a") as f:
    status = open("/proc/self/status").read()
    f.write([l for l in status.splitlines() if l.startswith("SigIgn:")][0] + "\n")
if first:
    time.sleep(20)
"""


class Runs(unittest.TestCase):
    def test_each_run_hands_over_its_commands_in_order(self):
        for option, expected in (("/B", BACKUP), ("/u", RESTORE)):
            with self.subTest(option=option), harness.TempDir() as scratch:
                run = LoggedRun(scratch, option, VALUES)
                self.assertEqual(run.result.returncode, 0)
                self.assertEqual(run.lines(), expected)
                for start in run.starts():
                    self.assertEqual(bytes.fromhex(start["argv"][0]).decode(), run.stand_in)
                    self.assertEqual(start["cwd"], os.path.realpath(scratch))
                    self.assertEqual(start["mark"], "kept")
                # Nothing of the run's own follows the banner.
                self.assertEqual(run.output_lines(), [BANNER, ""])

    def test_hostile_values_reach_the_interpreter_as_one_quoted_argument(self):
        values = ["c:\\rg & del *.*", "x|y;z>out<in", "$(touch pwned)", "`id` %PATH%",
                  "-r", "/c dir", "a"]
        with harness.TempDir() as scratch:
            run = LoggedRun(scratch, "/B", values)
            self.assertEqual(run.result.returncode, 0)
            self.assertEqual(run.lines(), [
                'DEL "A:\\*.ZIP"',
                'PKZIP.EXE -EX "A:\\BBSMSG.ZIP" "/C DIR\\*.*"',
                'PKZIP.EXE -EX "A:\\BBSMAIN.ZIP" "C:\\RG & DEL *.*\\*.*"',
                'PKZIP.EXE -EX "A:\\BBSDATA.ZIP" "X|Y;Z>OUT<IN\\*.*"',
                'PKZIP.EXE -EX "A:\\BBSMISC.ZIP" "$(TOUCH PWNED)\\*.*"',
                'PKZIP.EXE -EX "A:\\BBSMENUS.ZIP" "`ID` %PATH%\\*.*"',
                'PKZIP.EXE -EX "A:\\BBSPROT.ZIP" "-R\\*.*"',
                'COPY ARCHSET.EXE "A:"',
                'COPY RGARCH.CFG "A:"',
            ])
            self.assertEqual(sorted(os.listdir(scratch)), ["logcmd", "rgarch.cfg", "starts.log"])

    def test_a_run_that_cannot_be_handed_over_whole_issues_nothing(self):
        # Every line is built before the first command: a refused one stops
        # the run before DEL or MD has touched anything.
        long_msgs = "C:\\" + "M" * 86  # step 2: 36 + 89 characters
        long_prot = "C:\\" + "P" * 86  # step 7 of 9: 126 characters
        cases = [
            ("/B", VALUES[:5] + [long_msgs, "a"], "Illegal function call"),
            ("/B", VALUES[:4] + [long_prot] + VALUES[5:], "Illegal function call"),
            ("/U", VALUES[:4] + ["P" * 120] + VALUES[5:], "Illegal function call"),
            ("/B", VALUES[:6] + ['a" & del *.*'], "Illegal function call"),
            ("/U", VALUES[:2] + ['C:\\RG\\"MISC'] + VALUES[3:], "Illegal function call"),
            ("/B", None, "File not found"),
            ("/U", VALUES[:6], "Input past end of file"),
        ]
        for option, values, message in cases:
            with self.subTest(option=option, values=values), harness.TempDir() as scratch:
                run = LoggedRun(scratch, option, values)
                self.assertEqual(run.result.returncode, 0)
                self.assertEqual(run.lines(), [])
                out = run.output_lines()
                # The banner, an empty line, the report, a final line end.
                self.assertEqual(out[0:2], [BANNER, ""])
                self.assertRegex(out[2], report(message))
                self.assertEqual(out[3:], [""])

    def test_an_interpreter_that_cannot_be_started_stops_the_run(self):
        with harness.TempDir() as scratch:
            with open(os.path.join(scratch, "rgarch.cfg"), "wb") as f:
                f.write(harness.config_records(VALUES))
            for comspec in (os.path.join(scratch, "missing"), os.path.join(scratch, "rgarch.cfg")):
                with self.subTest(comspec=comspec):
                    env = harness.clean_env(COMSPEC=comspec)
                    result = harness.run([harness.binary("archset"), "/B"], cwd=scratch, env=env)
                    self.assertEqual(result.returncode, 0)
                    out = result.stdout.decode("latin-1").split("\r\n")
                    self.assertRegex(out[2], report("Illegal function call"))


    def test_ctrl_c_in_a_command_ends_that_command_and_the_run_goes_on(self):
        # Also when started with the break keys ignored, as from a script
        # that traps them: the commands get them all the same.
        for prefix in ("", "trap '' INT QUIT; "):
            with self.subTest(prefix=prefix), harness.TempDir() as scratch:
                with open(os.path.join(scratch, "rgarch.cfg"), "wb") as f:
                    f.write(harness.config_records(VALUES))
                stand_in = os.path.join(scratch, "breakcmd")
                with open(stand_in, "w") as f:
                    f.write(BREAK_STAND_IN)
                os.chmod(stand_in, 0o755)
                log = os.path.join(scratch, "starts.log")
                env = harness.clean_env(COMSPEC=stand_in, ARCHSET_LOG=log)
                term = harness.Terminal(
                    ["/bin/sh", "-c", f"{prefix}exec {harness.binary('archset')} /B"],
                    cwd=scratch, env=env)
                term.wait_for(lambda: os.path.exists(log), what="the first command")
                term.settle(quiet=0.3)
                term.send("\x03")
                self.assertEqual(term.wait_exit(timeout=15), 0)
                with open(log) as f:
                    starts = f.read().splitlines()
                self.assertEqual(len(starts), len(BACKUP))
                ignored = int(starts[0].split()[1], 16)
                for signal_number in (2, 3):  # SIGINT, SIGQUIT
                    self.assertFalse(ignored & (1 << (signal_number - 1)), starts[0])

if __name__ == "__main__":
    harness.main()
