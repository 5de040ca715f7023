"""Signals and job control as a shell and the system send them: archset in a
pseudo-terminal, as the foreground job of its own process group, ended,
stopped and continued from outside."""

import os
import signal
import unittest

import harness

ENTRY_HINT = "IE: C:\\RG (DO NOT INCLUDE \\ AT END!)"
SECOND_HINT = "IE: C:\\RG\\DATA (DO NOT INCLUDE \\ AT END!)"

# A job-control shell in miniature: runs the program as the foreground job
# of a process group of its own (so that a stop signal really stops it) and
# records the terminal's settings before and after, the program's pid and
# how it ended (128 + signal, as a shell reports it).
JOB = r"""
import os, signal, subprocess, sys
folder, argv = sys.argv[1], sys.argv[2:]
def note(name, text):
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)
note("before", subprocess.run(["stty", "-g"], capture_output=True, text=True).stdout)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(argv[0], argv)
try:
    os.setpgid(pid, pid)  # either side may come first
except OSError:
    pass
note("pid", str(pid))
_, status = os.waitpid(pid, 0)
code = 128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
os.tcsetpgrp(0, os.getpgrp())
note("after", subprocess.run(["stty", "-g"], capture_output=True, text=True).stdout)
note("status", str(code))
"""

# The signals whose default action ends a process, besides those the
# program's own tests raise elsewhere.
ENDING = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGSEGV,
          signal.SIGBUS, signal.SIGABRT, signal.SIGILL, signal.SIGTRAP, signal.SIGUSR1,
          signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU, signal.SIGPROF, signal.SIGVTALRM,
          signal.SIGSYS, signal.SIGIO, signal.SIGPWR, signal.SIGSTKFLT, signal.SIGRTMIN,
          signal.SIGRTMAX]


class Job:
    """archset ARGS as a foreground job in a pseudo-terminal."""

    def __init__(self, folder, args, env=None):
        harness.binary("archset")
        self.folder = folder
        self.term = harness.Terminal(
            ["/bin/sh", "-c", 'ulimit -c 0; exec /usr/bin/python3 -c "$0" "$@"', JOB, folder,
             harness.ARCHSET] + list(args), cwd=folder, env=env)
        self.term.wait_for(lambda: os.path.exists(self.path("pid")), what="the job's start")

    def path(self, name):
        return os.path.join(self.folder, name)

    def text(self, name):
        with open(self.path(name)) as f:
            return f.read()

    @property
    def pid(self):
        return int(self.text("pid"))

    def state(self):
        """The program's state letter in /proc (R, S, T, ...)."""
        with open(f"/proc/{self.pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]

    def settings_now(self):
        """The terminal's settings as stty shows them, read from outside."""
        import subprocess
        return subprocess.run(["stty", "-g", "-F", f"/proc/{self.pid}/fd/0"],
                              capture_output=True, text=True).stdout

    def finish(self, timeout=15):
        """Waits for the end; returns (status, settings before, after)."""
        self.term.wait_exit(timeout=timeout)
        return int(self.text("status")), self.text("before"), self.text("after")


def logged_pids(log):
    if not os.path.exists(log):
        return []
    return [int(p) for p in harness.read_file(log).split()]


def gone(pid):
    return not os.path.exists(f"/proc/{pid}")


class EndingSignals(unittest.TestCase):
    def test_every_ending_signal_puts_the_terminal_back_and_ends_as_the_signal(self):
        for sig in ENDING:
            with self.subTest(signal=signal.Signals(sig).name), harness.TempDir() as folder:
                job = Job(folder, ["/E"])
                job.term.wait_for_text(ENTRY_HINT)
                job.term.settle(quiet=0.1)
                self.assertNotEqual(job.settings_now(), job.text("before"))  # the program's mode
                os.kill(job.pid, sig)
                status, before, after = job.finish()
                self.assertEqual(status, 128 + sig)
                self.assertEqual(after, before)
                self.assertIn(b"\x1b[?25h", job.term.raw)  # the cursor is shown again

    def test_a_closed_output_and_the_file_size_signal_are_ignored(self):
        with harness.TempDir() as folder:
            job = Job(folder, ["/E"])
            job.term.wait_for_text(ENTRY_HINT)
            for sig in (signal.SIGPIPE, signal.SIGXFSZ):
                os.kill(job.pid, sig)
            job.term.send("C:\\RG\r")
            job.term.wait_for_text(SECOND_HINT)
            job.term.send("\x03")
            job.term.wait_for_text("Hit any key")
            job.term.wait_for_key_wait(what="the key wait")
            job.term.send("x")
            status, before, after = job.finish()
            self.assertEqual(status, 0)
            self.assertEqual(after, before)


class JobControl(unittest.TestCase):
    def test_stopped_during_an_entry_the_terminal_is_cooked_and_taken_again_after(self):
        for sig in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU):
            with self.subTest(signal=signal.Signals(sig).name), harness.TempDir() as folder:
                job = Job(folder, ["/E"])
                term = job.term
                term.wait_for_text(ENTRY_HINT)
                term.send("C:\\R")
                term.wait_for(lambda: "C:\\R" in term.line(3), what="the typed text")
                term.settle(quiet=0.1)
                screen = list(term.lines())
                cursor = term.cursor()

                os.kill(job.pid, sig)
                term.wait_for(lambda: job.state() == "T", what="the stop")
                term.pump(0.1)
                self.assertEqual(job.settings_now(), job.text("before"))  # cooked while stopped
                self.assertTrue(term.raw.endswith(b"\x1b(B\x1b[m\x1b[1;25r\x1b[0 q\x1b[?12l\x1b[?25h"), term.raw[-40:])

                # What the emulator shows is forgotten: after SIGCONT the
                # program draws the whole screen again, cursor included.
                term.screen.reset()
                os.kill(job.pid, signal.SIGCONT)
                term.wait_for(lambda: list(term.lines()) == screen and term.cursor() == cursor,
                              what="the screen drawn again")
                self.assertNotEqual(job.settings_now(), job.text("before"))  # the program's mode

                # Enter ends the value (no doubled echo, CR not turned into LF).
                term.send("G\r")
                term.wait_for_text(SECOND_HINT)
                self.assertEqual(term.line(3), "C:\\RG")
                with open(os.path.join(folder, "rgarch.cfg"), "rb") as f:
                    self.assertEqual(f.read(), b'"C:\\RG"\r\n')
                term.send("\x03")
                term.wait_for_text("Hit any key")
                term.wait_for_key_wait(what="the key wait")
                term.send("x")
                status, before, after = job.finish()
                self.assertEqual(status, 0)
                self.assertEqual(after, before)

    def test_ctrl_z_typed_is_an_ordinary_key(self):
        with harness.TempDir() as folder:
            job = Job(folder, ["/E"])
            job.term.wait_for_text(ENTRY_HINT)
            job.term.send("\x1a\r")
            job.term.wait_for_text(SECOND_HINT)
            self.assertNotEqual(job.state(), "T")
            os.kill(job.pid, signal.SIGTERM)
            status, before, after = job.finish()
            self.assertEqual(status, 128 + signal.SIGTERM)
            self.assertEqual(after, before)


# A slow command: the interpreter starts a process of its own (as doscmd
# starts zip), records both pids and waits. TRAP is put in front: '' makes
# both deaf to the signal, so that only SIGKILL ends them.
SLOW_STAND_IN = r"""#!/bin/sh
{trap}
sleep 60 &
echo $! >> "$ARCHSET_LOG"
echo $$ >> "$ARCHSET_LOG"
wait
"""

VALUES = b'"C:\\RG"\r\n"C:\\RG\\DATA"\r\n"C:\\RG\\MISC"\r\n"C:\\RG\\MENUS"\r\n' \
         b'"C:\\RG\\PROT"\r\n"C:\\RG\\MSGS"\r\n"A"\r\n'


class CommandRunning(unittest.TestCase):
    def test_an_ending_signal_ends_the_command_and_what_it_started(self):
        cases = [
            (signal.SIGTERM, ""),
            (signal.SIGHUP, ""),
            (signal.SIGTERM, "trap '' TERM HUP"),
        ]
        for sig, trap in cases:
            with self.subTest(signal=signal.Signals(sig).name, trap=trap), \
                    harness.TempDir() as folder:
                harness.write_file(os.path.join(folder, "rgarch.cfg"), VALUES)
                stand_in = harness.write_file(os.path.join(folder, "slowcmd"),
                                              SLOW_STAND_IN.format(trap=trap).encode())
                os.chmod(stand_in, 0o755)
                log = os.path.join(folder, "pids")
                env = harness.clean_env(COMSPEC=stand_in, ARCHSET_LOG=log)
                job = Job(folder, ["/B"], env=env)
                job.term.wait_for(lambda: len(logged_pids(log)) == 2, what="the slow command")
                pids = logged_pids(log)
                os.kill(job.pid, sig)
                status, before, after = job.finish(timeout=20)
                self.assertEqual(status, 128 + sig)
                self.assertEqual(after, before)
                for pid in pids:
                    self.assertTrue(gone(pid), f"process {pid} outlived the program")


if __name__ == "__main__":
    harness.main()
