#!/usr/bin/env python3
"""Start-up benchmark: archset as its package installs it, showing its help
with standard output to /dev/null and no terminal, side by side with
/bin/true in the same run.

    bench/startup.py [package | build-dir] [runs]

The argument is the Debian package (archset_VERSION_ARCH.deb), or a build
folder holding it (default build/; make it with `cpack -G DEB` there); the
package is unpacked into a scratch folder and its usr/bin/archset is what
runs. A build folder whose newest package is older than its archset is
refused (the package would not hold the program as built). A build folder
without a package measures its own archset instead, and says so.

Prints the median and 90th-percentile wall time of a whole run (spawn to
exit), the ratio of the medians and the median of the paired ratios (the
two programs alternate, so drift moves both), the peak resident set size of
the child, and the page faults of a run (on a virtual machine each costs
microseconds: most of what a start takes beyond /bin/true's). Targets: a
median of at most 1.1 x /bin/true's and at most 1.5 MiB of peak RSS. It
also prints the size of the program, the copy that a backup puts on its
medium (target: at most 256 KiB, stripped as the package installs it; a
build folder's own archset is not stripped).

The peak RSS is what GNU time (/usr/bin/time, Debian package time) reports:
a child started from this interpreter would count the interpreter's own
pages, which exec does not forget.
"""
import glob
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


# posix_spawn (vfork-like) so the child's RSS is its own from the start, not
# a copy of this interpreter's; setsid: no controlling terminal, so the
# screen is not drawn.
ACTIONS = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_RDWR, 0) for fd in (0, 1, 2)]
ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}


def one_run(argv):
    """Wall time of one run and the page faults it took."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, ENV, file_actions=ACTIONS, setsid=True)
    _, status, usage = os.wait4(pid, 0)
    took = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} exited with {status}")
    return took, usage.ru_minflt


def program(where, scratch):
    """The archset to measure and how it was found."""
    if os.path.isdir(where):
        packages = sorted(glob.glob(os.path.join(where, "archset_*.deb")), key=os.path.getmtime)
        built = os.path.join(where, "archset")
        if not packages:
            return built, "the build's (no package in the folder)"
        if os.path.exists(built) and os.path.getmtime(packages[-1]) < os.path.getmtime(built):
            sys.exit(f"{packages[-1]} is older than {built}: make it again with "
                     "`cpack -G DEB` in the build folder, or name a package")
        where = packages[-1]
    subprocess.run(["dpkg-deb", "-x", where, scratch], check=True)
    return os.path.join(scratch, "usr", "bin", "archset"), f"as {os.path.basename(where)} installs it"


def main():
    where = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    with tempfile.TemporaryDirectory() as scratch:
        archset, how = program(where, scratch)
        rows = [("/bin/true", ["/bin/true"]), ("archset /?", [archset, "/?"])]
        for _, argv in rows:  # warm the page cache
            for _ in range(20):
                one_run(argv)
        times = [[], []]
        faults = [0, 0]
        for _ in range(runs):
            for i, (_, argv) in enumerate(rows):
                took, taken_faults = one_run(argv)
                times[i].append(took)
                faults[i] += taken_faults
        print(f"archset {how}; {runs} runs each, alternating")
        print(f"archset: {os.path.getsize(archset):,} bytes (target <= 262,144: 256 KiB)")
        print(f"{'program':<12} {'median ms':>10} {'p90 ms':>8} {'peak RSS KiB':>13} "
              f"{'page faults':>12}")
        medians = []
        for (name, argv), taken, faulted in zip(rows, times, faults):
            taken_sorted = sorted(taken)
            medians.append(statistics.median(taken_sorted))
            p90 = taken_sorted[int(len(taken_sorted) * 0.9)]
            print(f"{name:<12} {medians[-1] * 1000:>10.3f} {p90 * 1000:>8.3f} "
                  f"{peak_rss(argv, 50):>13} {faulted / runs:>12.1f}")
        paired = statistics.median(a / t for t, a in zip(times[0], times[1]))
        print(f"archset / true: {medians[1] / medians[0]:.2f} x (medians), "
              f"{paired:.2f} x (median of paired runs); targets <= 1.1 x, <= 1536 KiB")


main()
