#!/usr/bin/env python3
"""Restore and backup benchmark by folder size: archset /U and /B through
doscmd, side by side with the same work done by running the tools directly.

    bench/restore_bench.py [build-dir] [runs] [files-per-folder ...]

For each size (default 300, 3,000 and 30,000 small files in each of the six
directories of an installation; the same seeded bytes every time), times,
alternating in one run, `runs` (default 3) of each of

  restore into empty folders
    archset  archset /U with COMSPEC=doscmd: six MD, six PKUNZIP.EXE (each
             doscmd starting unzip into a work folder beside the folder,
             which holds no files yet, and putting it in the folder's place
             with the folders it holds), COPY ARCHSET.EXE and COPY RGARCH.CFG;
    direct   mkdir -p of the six directories, six `unzip -q -o -j ARCHIVE
             -d DIR`, two cp.
  restore over the existing files
    the same onto the installation as it is, every question answered All
    from standard input (`A` once per archive); direct unzip -o replaces
    without asking. Before each run one file of each directory is given
    other bytes of the same size, so that the check after the warm-up
    proves each archive was extracted over the existing files.
  backup
    archset  archset /B with COMSPEC=doscmd: DEL, six PKZIP.EXE (zip -9 -j
             -nw -@ with the names on its standard input, in a work folder
             on the drive), two COPY;
    direct   rm -f, six `zip -9 -j -q ARCHIVE FILE...`, two cp (the file
             lists made before the clock starts; above ARG_MAX the names go
             through `zip -@` from a file instead); and once more without
             -q, zip writing a line per file as it does for doscmd's
             progress, which shows doscmd's own share.

and prints the median wall time of each, the ratio of the medians and the
median of the paired ratios. The file system is synced, untimed, before
every timed run, so that no run pays for the writes of the one before.
Targets: restore into empty folders at most 1.10 times direct, over the
existing files at most 1.15, backup at most 1.02 times direct, at every
size.

Then the frame of each run, which no work of doscmd's can remove: archset
with /bin/true as its interpreter (archset's start and one interpreter
start per command, 14 for /U and 9 for /B) against the direct variant's
steps other than the archivers (mkdir -p and two cp; rm -f and two cp).
Added to the direct run's time, it gives the best ratio this design can
reach at that size: one interpreter start per command line is the
interpreter's contract, and the direct tools need fewer of them.

No terminal: a new session, standard output at /dev/null.
"""
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

from installation import ARCHIVES, Drives, default_build, install_program, spawn

DIRS = ["RG", "RG/DATA", "RG/MISC", "RG/MENUS", "RG/PROTOCOL", "RG/MSGS"]
ARG_LIMIT = 1 << 20  # bytes of file names above which the direct zip reads them from a file


def generate(drive_c, archset, per_folder):
    """The installation: per_folder small text files in each directory."""
    rnd = random.Random(20261224)
    words = [bytes(rnd.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))
             for _ in range(2000)]
    corpus = b" ".join(rnd.choice(words) for _ in range(200_000))
    for folder in DIRS:
        path = os.path.join(drive_c, folder)
        os.makedirs(path, exist_ok=True)
        for n in range(per_folder):
            size = rnd.randint(100, 2000)
            start = rnd.randrange(len(corpus) - size)
            with open(os.path.join(path, "M%06d.MSG" % n), "wb") as f:
                f.write(corpus[start:start + size])
    install_program(os.path.join(drive_c, "RG"), archset)


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


class Bench(Drives):
    def __init__(self, build, scratch, per_folder):
        super().__init__(build, scratch, "zip", "unzip")
        self.zip, self.unzip = self.tools
        generate(self.drive_c, self.archset, per_folder)
        self.answers = os.path.join(scratch, "answers")
        with open(self.answers, "wb") as f:
            f.write(b"A\n" * len(ARCHIVES))
        self.sources = {}
        for archive, names in self.source_files().items():
            listing = os.path.join(scratch, archive + ".names")
            with open(listing, "w") as f:
                f.write("".join(n + "\n" for n in names))
            self.sources[archive] = (names, listing)
        # The archives to restore from, and what they must restore.
        self.backup_direct()
        self.original = self.snapshot()

    def snapshot(self):
        found = {}
        for folder in DIRS:
            path = os.path.join(self.drive_c, folder)
            for entry in os.scandir(path):
                if entry.is_file(follow_symlinks=False):
                    with open(entry.path, "rb") as f:
                        found[os.path.join(folder, entry.name)] = f.read()
        return found

    # -- backup ----------------------------------------------------------

    def backup_archset(self):
        spawn([os.path.join(self.main_dir, "archset"), "/B"], self.main_dir, self.env)

    def backup_direct(self, quiet=True):
        spawn(["rm", "-f"] + [self.a(a) for a, _ in ARCHIVES], self.main_dir, self.env)
        shown = ["-q"] if quiet else []
        for archive, _ in ARCHIVES:
            names, listing = self.sources[archive]
            if sum(len(n) + 1 for n in names) < ARG_LIMIT:
                spawn([self.zip, "-9", "-T", "-j"] + shown + [self.a(archive)] + names, self.main_dir,
                      self.env)
            else:
                spawn([self.zip, "-9", "-T", "-j"] + shown + [self.a(archive), "-@"], self.main_dir,
                      self.env, stdin=listing)
        spawn(["cp", os.path.join(self.main_dir, "archset"), self.drive_a], self.main_dir,
              self.env)
        spawn(["cp", os.path.join(self.main_dir, "rgarch.cfg"), self.drive_a], self.main_dir,
              self.env)

    # -- restore ---------------------------------------------------------

    def empty(self):
        shutil.rmtree(self.main_dir)

    def restore_archset(self, answers=None):
        spawn([os.path.join(self.drive_a, "archset"), "/U"], self.drive_a, self.env,
              stdin=answers)

    def restore_direct(self):
        dirs = [os.path.join(self.drive_c, d) for d in DIRS]
        spawn(["mkdir", "-p"] + dirs, self.drive_a, self.env)
        for archive, folder in ARCHIVES:
            spawn([self.unzip, "-q", "-o", "-j", self.a(archive), "-d",
                   os.path.join(self.drive_c, folder)], self.drive_a, self.env)
        for name in ("archset", "rgarch.cfg"):
            spawn(["cp", self.a(name), self.main_dir], self.drive_a, self.env)

    # -- the runs --------------------------------------------------------

    def compare(self, label, rows, runs, target, prepare=lambda: None, check=None):
        """rows: (name, run) of the two variants; prints one line."""
        if check:
            for _, run in rows:  # a warm-up that also checks the result
                prepare()
                run()
                check()
        times = {name: [] for name, _ in rows}
        for i in range(runs):
            for name, run in rows if i % 2 == 0 else rows[::-1]:
                prepare()
                # What the run before left to write reaches the disk first,
                # untimed: a real restore meets files that are on the disk.
                os.sync()
                times[name].append(timed(run))
        (a, at), (d, dt) = ((name, times[name]) for name, _ in rows)
        ratio = statistics.median(at) / statistics.median(dt)
        paired = statistics.median(x / y for x, y in zip(at, dt))
        verdict = "ok" if ratio <= target else "OVER"
        print(f"  {label:<26} {statistics.median(at):>9.3f} {statistics.median(dt):>9.3f} "
              f"{ratio:>7.3f} {paired:>7.3f}   target {target:.2f} {verdict}", flush=True)

    def change_one_per_folder(self):
        """Gives the first file of each directory other bytes of its size:
        only a restore that replaced it puts the installation back."""
        for folder in DIRS:
            names = sorted(n for n in self.original if os.path.dirname(n) == folder)
            if names:
                with open(os.path.join(self.drive_c, names[0]), "wb") as f:
                    f.write(b"#" * len(self.original[names[0]]))

    def check_restored(self):
        if self.snapshot() != self.original:
            sys.exit("a restore did not put the installation back")

    def check_archives(self):
        for archive, _ in ARCHIVES:
            if not os.path.exists(self.a(archive)):
                sys.exit(f"{archive} was not made")

    def all(self, runs):
        self.compare("restore into empty", [("archset", self.restore_archset),
                                            ("direct", self.restore_direct)],
                     runs, 1.10, prepare=self.empty, check=self.check_restored)
        self.compare("restore over existing",
                     [("archset", lambda: self.restore_archset(self.answers)),
                      ("direct", self.restore_direct)],
                     runs, 1.15, prepare=self.change_one_per_folder,
                     check=self.check_restored)
        self.compare("backup", [("archset", self.backup_archset),
                                ("direct", self.backup_direct)],
                     runs, 1.02, check=self.check_archives)
        # doscmd shows each file as zip takes it; zip's own cost of saying so
        # is in this comparison, doscmd's alone is the rest.
        self.compare("backup, zip showing files", [("archset", self.backup_archset),
                                                   ("direct", lambda: self.backup_direct(False))],
                     runs, 1.02, check=self.check_archives)
        self.frame(runs)

    def frame(self, runs):
        """The least each run can cost beyond the direct one (see above)."""
        idle = dict(self.env, COMSPEC="/bin/true")
        c_dirs = [os.path.join(self.drive_c, d) for d in DIRS]

        def restore_frame():
            spawn([os.path.join(self.drive_a, "archset"), "/U"], self.drive_a, idle)

        def restore_helpers():
            spawn(["mkdir", "-p"] + c_dirs, self.drive_a, self.env)
            for name in ("archset", "rgarch.cfg"):
                spawn(["cp", self.a(name), self.main_dir], self.drive_a, self.env)

        def backup_frame():
            spawn([os.path.join(self.main_dir, "archset"), "/B"], self.main_dir, idle)

        def backup_helpers():
            spawn(["rm", "-f"] + [self.a(a) for a, _ in ARCHIVES], self.main_dir, self.env)
            for name in ("archset", "rgarch.cfg"):
                spawn(["cp", os.path.join(self.main_dir, name), self.drive_a], self.main_dir,
                      self.env)

        for label, frame, helpers, direct in (
                ("restore", restore_frame, restore_helpers, self.restore_direct),
                ("backup", backup_frame, backup_helpers, self.backup_direct)):
            times = {"frame": [], "helpers": [], "direct": []}
            for _ in range(max(runs, 11)):
                for name, run in (("frame", frame), ("helpers", helpers), ("direct", direct)):
                    times[name].append(timed(run))
            extra, plain = (statistics.median(times["frame"]) - statistics.median(
                times["helpers"])), statistics.median(times["direct"])
            print(f"  {label + ' frame':<26} {extra * 1000:>7.2f} ms over direct: "
                  f"at best {(plain + extra) / plain:.3f}", flush=True)


def main():
    build = default_build()
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    sizes = [int(s) for s in sys.argv[3:]] or [300, 3000, 30000]
    print(f"{'':<28} {'archset s':>9} {'direct s':>9} {'ratio':>7} {'paired':>7}"
          f"   ({runs} runs each, medians)")
    for per_folder in sizes:
        scratch = tempfile.mkdtemp(prefix="archset-bench-")
        try:
            print(f"{per_folder} files in each of six folders", flush=True)
            Bench(build, scratch, per_folder).all(runs)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


main()
