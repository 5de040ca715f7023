#!/usr/bin/env python3
"""Start-up benchmark: archset showing its help, standard output to
/dev/null and no terminal, side by side with /bin/true.

    bench/startup.py [build-dir] [runs]

Prints the median and 90th-percentile wall time of a whole run (spawn to
exit) and the peak resident set size of the child. Targets: a median of at
most 2 ms and at most 3 MiB of peak RSS.

The peak RSS is what GNU time (/usr/bin/time, Debian package time) reports:
a child started from this interpreter would count the interpreter's own
pages, which exec does not forget.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def peak_rss(argv, runs):
    """The largest peak RSS in KiB over some runs, through GNU time."""
    if not os.path.exists("/usr/bin/time"):
        return None
    peak = 0
    with tempfile.NamedTemporaryFile("r") as report:
        for _ in range(runs):
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, start_new_session=True, check=True)
            report.seek(0)
            peak = max(peak, int(report.read().split()[-1]))
    return peak


def measure(argv, runs):
    times = []
    # posix_spawn (vfork-like) so the child's RSS is its own from the start,
    # not a copy of this interpreter's; setsid: no controlling terminal, so
    # the screen is not drawn.
    actions = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_RDWR, 0) for fd in (0, 1, 2)]
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    for _ in range(runs):
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
        _, status = os.waitpid(pid, 0)
        times.append(time.perf_counter() - start)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{argv[0]} exited with {status}")
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.9)], peak_rss(argv, 50)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    rows = [("/bin/true", ["/bin/true"]),
            ("archset (help)", [os.path.join(build, "archset"), "/?"])]
    print(f"{'program':<16} {'median ms':>10} {'p90 ms':>8} {'peak RSS KiB':>13}   ({runs} runs)")
    for name, argv in rows:
        median, p90, peak = measure(argv, runs)
        print(f"{name:<16} {median * 1000:>10.3f} {p90 * 1000:>8.3f} {peak:>13}")


main()
