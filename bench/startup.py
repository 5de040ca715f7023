#!/usr/bin/env python3
"""Start-up benchmark: archset showing its help, standard output to
/dev/null and no terminal, side by side with /bin/true.

    bench/startup.py [build-dir] [runs]

Prints the median and 90th-percentile wall time of a whole run (spawn to
exit) and the peak resident set size of the child. Targets: a median of at
most 2 ms and at most 3 MiB of peak RSS.
"""
import os
import statistics
import sys
import time


def measure(argv, runs):
    times = []
    peak = 0
    devnull = os.open(os.devnull, os.O_RDWR)
    for _ in range(runs):
        start = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            os.setsid()  # no controlling terminal: the screen is not drawn
            os.dup2(devnull, 0)
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            try:
                os.execv(argv[0], argv)
            finally:
                os._exit(127)
        _, status, usage = os.wait4(pid, 0)
        times.append(time.perf_counter() - start)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{argv[0]} exited with {status}")
        peak = max(peak, usage.ru_maxrss)
    os.close(devnull)
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.9)], peak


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
