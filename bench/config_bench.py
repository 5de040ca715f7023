#!/usr/bin/env python3
"""Configuration-file benchmark: archset /B reading an rgarch.cfg that is
padded to several sizes, side by side with cat and wc reading the same file.

    bench/config_bench.py [build-dir] [runs]

The file is the padding (spaces, which the reader goes through before the
first record) followed by the seven records; the interpreter is /bin/true,
so the run issues its nine commands and does nothing else. Before the
runs of a size are timed, one run with an interpreter that logs its command
lines proves that archset read the file and issued the nine (archset exits
0 after a refused file too). Prints, for each size, the median wall time of a run and its peak resident set size. Target:
at most 4 MiB of peak RSS for archset with a 400 MB file (it holds one value
at a time, never the file).

The peak RSS is what GNU time (/usr/bin/time, Debian package time) reports,
as in bench/startup.py.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RECORDS = (b'"C:\\RG"\r\n"C:\\RG\\DATA"\r\n"C:\\RG\\MISC"\r\n"C:\\RG\\MENUS"\r\n'
           b'"C:\\RG\\PROT"\r\n"C:\\RG\\MSGS"\r\n"A"\r\n')
SIZES_MB = [0, 4, 40, 400]


def write_config(path, padding):
    block = b" " * (1 << 20)
    with open(path, "wb") as f:
        left = padding
        while left > 0:
            f.write(block[:min(left, len(block))])
            left -= len(block)
        f.write(RECORDS)


# Appends each command line it is handed to the file $ARCHSET_LOG.
LOGGING_INTERPRETER = """#!/bin/sh
printf '%s\\n' "$2" >> "$ARCHSET_LOG"
"""
COMMANDS = 9


def check_issues_commands(archset, folder, env):
    """Ends the benchmark unless a backup run of archset in folder hands
    the interpreter its nine command lines."""
    interpreter = os.path.join(folder, "logcmd")
    log = os.path.join(folder, "commands.log")
    with open(interpreter, "w") as f:
        f.write(LOGGING_INTERPRETER)
    os.chmod(interpreter, 0o755)
    if os.path.exists(log):
        os.remove(log)
    result = subprocess.run([archset, "/B"], cwd=folder,
                            env=dict(env, COMSPEC=interpreter, ARCHSET_LOG=log),
                            stdin=subprocess.DEVNULL, capture_output=True,
                            start_new_session=True)
    lines = []
    if os.path.exists(log):
        with open(log) as f:
            lines = f.read().splitlines()
    if result.returncode != 0 or len(lines) != COMMANDS:
        sys.exit(f"archset /B issued {len(lines)} commands, not {COMMANDS} "
                 f"(exit {result.returncode}):\n"
                 + result.stdout.decode("latin-1", "replace"))


def run(argv, cwd, env):
    """Wall seconds and peak RSS in KiB of one run."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd,
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, start_new_session=True, check=True)
        seconds = time.perf_counter() - start
        report.seek(0)
        return seconds, int(report.read().split()[-1])


def main():
    if not os.path.exists("/usr/bin/time"):
        sys.exit("needs GNU time (/usr/bin/time)")
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    archset = os.path.abspath(os.path.join(build, "archset"))
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "COMSPEC": "/bin/true"}
    folder = tempfile.mkdtemp(prefix="archset-bench-")
    try:
        config = os.path.join(folder, "rgarch.cfg")
        print(f"{'size MB':>8} {'program':<12} {'median ms':>10} {'peak RSS KiB':>13}"
              f"   ({runs} runs)")
        for size in SIZES_MB:
            write_config(config, size * 1000 * 1000)
            check_issues_commands(archset, folder, env)
            for name, argv in [("archset /B", [archset, "/B"]), ("cat", ["cat", config]),
                               ("wc -l", ["wc", "-l", config])]:
                results = [run(argv, folder, env) for _ in range(runs)]
                median = statistics.median(seconds for seconds, _ in results)
                peak = max(rss for _, rss in results)
                print(f"{size:>8} {name:<12} {median * 1000:>10.1f} {peak:>13}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


main()
