#!/usr/bin/env python3
"""Terminal bytes and writes per key: archset /D in a pseudo-terminal of
80x25, every write(2) it makes counted by strace, for each TERM given
(default: xterm-256color xterm linux vt100 dumb).

    bench/keys_bench.py [build-dir] [TERM ...]

The steps, on the menu's entry line: the first screen (up to the wait for
the first key), a key typed at the end of the line, Backspace at the end,
Left, Right, Home, Ins, and a paste of 255 characters. Targets: a typed key
1 byte in 1 write; Backspace at most 3 bytes; Left, Right and Home at most
one cursor sequence (one write, at most 8 bytes on an 80x25 screen); Ins
at most one write (nothing where the terminal has no cursor shapes); every
step at most one write, the paste one write per block of 16; the first
screen at most 435 bytes, in one write where the terminal can address its
cursor (a dumb terminal is written to as a redirected output is, a write a
printed text), the paste at most 1.3 bytes per character. A dumb terminal
shows no move. A step that misses its target is marked, and the exit status
is 1.

Needs strace (Debian package strace) and pexpect.
"""
import os
import re
import sys
import tempfile
import time

WRITE = re.compile(r'^\d+\s+write\((\d+), "((?:[^"\\]|\\.)*)", (\d+)\)\s+= (-?\d+)')
PASTE = "".join(chr(ord("a") + i % 26) for i in range(255))
STEPS = [
    ("typed key at the end", "a", lambda b, w: b == 1 and w == 1),
    ("Backspace at the end", "\x7f", lambda b, w: b <= 3 and w == 1),
    ("typed key", "b", lambda b, w: b == 1 and w == 1),
    ("Left", "\x1b[D", lambda b, w: b <= 8 and w <= 1),
    ("Right", "\x1b[C", lambda b, w: b <= 8 and w <= 1),
    ("Home", "\x1b[H", lambda b, w: b <= 8 and w <= 1),
    ("Ins", "\x1b[2~", lambda b, w: w <= 1),
    ("Esc", "\x1b", None),
    ("paste of 255 characters", PASTE, lambda b, w: b <= 1.3 * 255 and w <= 16),
]


def writes(log):
    """The byte counts of the writes recorded so far."""
    sizes = []
    try:
        with open(log) as f:
            for line in f:
                m = WRITE.match(line)
                if m:
                    sizes.append(int(m.group(4)))
    except FileNotFoundError:
        pass
    return sizes


def settle(log, child, quiet=0.3, timeout=10):
    """Waits until nothing more was written for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    last = None
    since = time.monotonic()
    while time.monotonic() < deadline:
        try:
            child.read_nonblocking(65536, timeout=0.05)
        except Exception:
            pass
        count = len(writes(log))
        if count != last:
            last = count
            since = time.monotonic()
        elif time.monotonic() - since >= quiet:
            return


def measure(archset, term):
    import pexpect
    env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDRIVE_")}
    env["LANG"] = env["LC_ALL"] = "C.UTF-8"
    env["TERM"] = term
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "writes")
        child = pexpect.spawn("strace", ["-f", "-qq", "-e", "trace=write", "-xx", "-s", "65536",
                                         "-o", log, archset, "/D"],
                              cwd=folder, env=env, dimensions=(25, 80))
        child.delaybeforesend = None
        settle(log, child, quiet=0.5)
        rows = []
        done = writes(log)
        rows.append(("first screen", done, lambda b, w: b <= 435 and (w == 1 or term == "dumb")))
        for name, keys, target in STEPS:
            child.send(keys)
            settle(log, child, quiet=0.3 if len(keys) == 1 else 0.5)
            now = writes(log)
            rows.append((name, now[len(done):], target))
            done = now
        child.send("\x1b")
        settle(log, child)
        child.send("q\r")
        child.expect(pexpect.EOF, timeout=10)
        child.close()
    return [(name, sum(sizes), len(sizes), target) for name, sizes, target in rows]


def main():
    args = sys.argv[1:]
    build = args.pop(0) if args and os.path.isdir(args[0]) else "build"
    archset = os.path.abspath(os.path.join(build, "archset"))
    terms = args or ["xterm-256color", "xterm", "linux", "vt100", "dumb"]
    missed = False
    print(f"{'TERM':16} {'step':26} {'bytes':>6} {'writes':>7}  target")
    for term in terms:
        for name, size, count, target in measure(archset, term):
            verdict = "" if target is None else ("met" if target(size, count) else "MISSED")
            missed |= verdict == "MISSED"
            print(f"{term:16} {name:26} {size:6} {count:7}  {verdict}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
