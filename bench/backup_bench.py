#!/usr/bin/env python3
"""Backup benchmark: archset /B through doscmd, side by side with the same
work done by running zip directly.

    bench/backup_bench.py [build-dir] [runs]

Generates an installation of six directories, about 3,000 files and 50 MB
of mixed text and binary (the same bytes every time: a seeded generator),
then times, alternating in one run, `runs` (default 5) of each of

  archset  archset /B with COMSPEC=doscmd: DEL A:\\*.ZIP, six PKZIP.EXE runs
           (doscmd running the archivers' engine in-process: each file read
           in order, compressed on every core the process may use, or on
           ARCHSET_JOBS of them, the new archive written to a work file and
           read back, on the same cores, before it takes its name),
           COPY ARCHSET.EXE A: and COPY RGARCH.CFG A: -- nine doscmd starts;
  direct   the same steps without archset and doscmd: one rm -f of the
           archives, the six `zip -9 -T -j -q ARCHIVE FILE...` (zip tests the
           archive it made with unzip; the file names listed by this
           script), one cp of the program and one of the configuration --
           nine starts.

and prints the number of cores, the median wall time of each, the CPU time
of the children (user + system), the ratio of the medians, and the size of
the six archives of each. Targets: archset at most 1.02 times direct on
one core (taskset -c 0), at most 0.30 times on 15, and archives no larger
than zip -9's. The direct variant gets its file lists for free (made
before the clock starts); doscmd reads each directory itself.

Then, to show where the time goes, each of the nine steps alone, doscmd
against its direct command; and archset's own share: archset /B with
COMSPEC=/bin/true.

No terminal: a new session, standard input and output at /dev/null.
"""
import glob
import os
import random
import resource
import shutil
import statistics
import sys
import tempfile
import time
import zipfile

from installation import ARCHIVES, Drives, default_build, install_program, spawn

DIRS = {  # host folder under drive C: -> number of files
    "RG": 100,
    "RG/DATA": 600,
    "RG/MISC": 300,
    "RG/MENUS": 400,
    "RG/PROTOCOL": 100,
    "RG/MSGS": 1500,
}
TOTAL_BYTES = 50 * 1000 * 1000


def generate(drive_c, archset):
    """The installation; returns (number of files, bytes)."""
    rnd = random.Random(20240601)
    words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 10)))
             for _ in range(4000)]
    corpus = bytearray()
    while len(corpus) < 2 * 1000 * 1000:
        corpus += b" ".join(rnd.choice(words) for _ in range(rnd.randint(4, 14))) + b"\r\n"
    corpus = bytes(corpus)
    count = sum(DIRS.values())
    sizes = [rnd.lognormvariate(9.0, 1.3) for _ in range(count)]
    scale = TOTAL_BYTES / sum(sizes)
    sizes = [max(0, int(s * scale)) for s in sizes]
    total = 0
    index = 0
    for folder, files in DIRS.items():
        os.makedirs(os.path.join(drive_c, folder), exist_ok=True)
        for n in range(files):
            size = sizes[index]
            index += 1
            kind = rnd.random()
            if kind < 0.6:  # text: messages, menus, lists
                start = rnd.randrange(len(corpus))
                data = (corpus[start:] + corpus)[:size]
                name = "F%05d.%s" % (n, rnd.choice(["MSG", "MNU", "TXT", "ANS", "LST"]))
            elif kind < 0.85:  # records: fixed-size binary with structure
                record = rnd.randbytes(64) + bytes(64)
                data = (record * (size // len(record) + 1))[:size]
                name = "F%05d.DAT" % n
            else:  # already compressed or random
                data = rnd.randbytes(size)
                name = "F%05d.BIN" % n
            with open(os.path.join(drive_c, folder, name), "wb") as f:
                f.write(data)
            total += size
    install_program(os.path.join(drive_c, "RG"), archset)
    return count + 2, total + os.path.getsize(archset) + os.path.getsize(
        os.path.join(drive_c, "RG", "rgarch.cfg"))


def archive_contents(drive_a):
    """{archive: [(entry, CRC, size)]} of the six archives on drive A:."""
    contents = {}
    for archive, _ in ARCHIVES:
        path = os.path.join(drive_a, archive)
        if os.path.exists(path):
            with zipfile.ZipFile(path) as z:
                contents[archive] = sorted((i.filename, i.CRC, i.file_size) for i in z.infolist())
    return contents


def timed(run):
    """Wall and children's CPU seconds of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    run()
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


class Bench(Drives):
    def __init__(self, build, scratch):
        super().__init__(build, scratch, "zip")
        self.zip, = self.tools
        self.files, self.size = generate(self.drive_c, self.archset)
        self.sources = self.source_files()

    def run(self, argv, env=None, check=True):
        spawn(argv, self.main_dir, env or self.env, check=check)

    def through_archset(self):
        self.run([os.path.join(self.main_dir, "archset"), "/B"])

    def direct(self):
        self.run(["rm", "-f"] + glob.glob(self.a("*.ZIP")))
        for archive, _ in ARCHIVES:
            self.run([self.zip, "-9", "-T", "-j", "-q", self.a(archive)] +
                     self.sources[archive])
        self.run(["cp", os.path.join(self.main_dir, "archset"), self.drive_a])
        self.run(["cp", os.path.join(self.main_dir, "rgarch.cfg"), self.drive_a])

    def whole_runs(self, runs):
        rows = [("archset /B", self.through_archset), ("direct zip", self.direct)]
        print(f"installation: {self.files} files, {self.size / 1e6:.1f} MB in six directories; "
              f"{runs} runs each, alternating, after one warm-up each; "
              f"{len(os.sched_getaffinity(0))} cores")
        # The warm-up also checks that both write the same archives: a run
        # that failed early would time nothing.
        made, sizes = [], []
        for _, run in rows:
            for name in os.listdir(self.drive_a):
                os.remove(self.a(name))
            run()
            made.append(archive_contents(self.drive_a))
            sizes.append(sum(os.path.getsize(self.a(a)) for a, _ in ARCHIVES))
        if made[0] != made[1] or len(made[0]) != len(ARCHIVES):
            sys.exit("archset /B and the direct commands wrote different archives")
        results = {name: [] for name, _ in rows}
        for i in range(runs):
            for name, run in rows if i % 2 == 0 else rows[::-1]:
                results[name].append(timed(run))
        print(f"archives on drive A: {sizes[0]:,} bytes from archset, {sizes[1]:,} from zip -9: "
              f"{sizes[0] / sizes[1]:.4f} (target at most 1.0000)")
        print(f"{'whole run':<36} {'median s':>9} {'min s':>7} {'max s':>7} {'CPU s':>7}")
        medians = {}
        for name, _ in rows:
            walls = [w for w, _ in results[name]]
            medians[name] = statistics.median(walls)
            print(f"{name:<36} {medians[name]:>9.3f} {min(walls):>7.3f} {max(walls):>7.3f} "
                  f"{statistics.median(c for _, c in results[name]):>7.3f}")
        ratio = medians["archset /B"] / medians["direct zip"]
        print(f"ratio archset / direct: {ratio:.4f} (targets: at most 1.02 on one core, 0.30 on 15)")
        # Runs next to each other share the machine's state of the moment:
        # the median of their ratios is less moved by drift than the ratio of
        # the medians.
        paired = statistics.median(a[0] / d[0] for a, d in zip(results["archset /B"],
                                                                results["direct zip"]))
        print(f"median of the paired ratios: {paired:.4f}")

    def steps(self):
        """(label, doscmd line, direct argv, preparation) of the nine steps."""

        def stale_archives():
            for archive, _ in ARCHIVES:
                with open(self.a(archive), "wb") as f:
                    f.write(b"PK")

        def no_archive(archive):
            return lambda: os.path.exists(self.a(archive)) and os.remove(self.a(archive))

        steps = [("DEL A:\\*.ZIP", 'DEL "A:\\*.ZIP"',
                  lambda: ["rm", "-f"] + glob.glob(self.a("*.ZIP")), stale_archives)]
        for archive, folder in ARCHIVES:
            pattern = "C:\\" + folder.replace("/", "\\") + "\\*.*"
            steps.append((f"PKZIP {archive}", f'PKZIP.EXE -EX "A:\\{archive}" "{pattern}"',
                          lambda archive=archive: [self.zip, "-9", "-T", "-j", "-q", self.a(archive)] +
                          self.sources[archive], no_archive(archive)))
        for name, host in (("ARCHSET.EXE", "archset"), ("RGARCH.CFG", "rgarch.cfg")):
            host = os.path.join(self.main_dir, host)
            steps.append((f"COPY {name} A:", f'COPY {name} "A:"',
                          lambda host=host: ["cp", host, self.drive_a], lambda: None))
        return steps

    def breakdown(self, runs):
        print(f"{'step alone (median ms)':<36} {'doscmd':>9} {'direct':>9} "
              f"{'extra':>9}   ({runs} runs each)")
        total = 0.0
        for label, line, direct_argv, prepare in self.steps():
            times = {"doscmd": [], "direct": []}
            for i in range(runs):
                for variant in ("doscmd", "direct") if i % 2 == 0 else ("direct", "doscmd"):
                    prepare()
                    argv = [self.doscmd, "/C", line] if variant == "doscmd" else direct_argv()
                    times[variant].append(timed(lambda: self.run(argv))[0])
            via, plain = (statistics.median(times[v]) * 1000 for v in ("doscmd", "direct"))
            total += via - plain
            print(f"{label:<36} {via:>9.2f} {plain:>9.2f} {via - plain:>9.2f}")
        print(f"{'sum of the steps':<36} {'':>9} {'':>9} {total:>9.2f}")
        idle_env = dict(self.env, COMSPEC="/bin/true")
        archset_alone = statistics.median(
            timed(lambda: self.run([os.path.join(self.main_dir, "archset"), "/B"], idle_env))[0]
            for _ in range(runs))
        true_alone = statistics.median(timed(lambda: self.run(["/bin/true"]))[0]
                                       for _ in range(runs))
        print(f"archset /B with COMSPEC=/bin/true: {archset_alone * 1000:.2f} ms "
              f"(one start of /bin/true: {true_alone * 1000:.2f} ms)")


def main():
    build = default_build()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    scratch = tempfile.mkdtemp(prefix="archset-bench-")
    try:
        bench = Bench(build, scratch)
        bench.whole_runs(runs)
        bench.breakdown(max(runs, 20))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


main()
