"""What the build hands out: the copy of archset that a backup puts on the
backup drive needs only the system's C library, loads the terminal library
only to draw on a terminal, and runs in a root that holds nothing else,
doscmd needs none at all, and the manual page that is installed lets a user
read a report's address without the source tree."""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

HELP = b"Extra Help:\r\n"
# The libraries that every Debian system has (required packages libc6 and
# libtinfo6), the dynamic loader among them.
SYSTEM_LIBRARIES = re.compile(r"^(libc\.so\.6|libtinfo\.so\.6|ld-linux[-\w.]*\.so\.\d+)$")
REPORT = re.compile(rb"File not found in module ARCHSET  at address ([0-9A-F]{4}):([0-9A-F]{4})")
# What a program that is to run alone must not use: the name services load
# their modules at run time, and dlopen is a library's way to load more.
NEEDS_MORE = re.compile(r"^(__nss_\w+|_nss_\w+|dlopen|getpw\w+|getgr\w+|gethostby\w+|"
                        r"getaddrinfo|getservby\w+)$")

VALUES = ["C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS", "C:\\RG\\PROTOCOL",
          "C:\\RG\\MSGS", "A"]
DIRS = ["RG", "RG/DATA", "RG/MISC", "RG/MENUS", "RG/PROTOCOL", "RG/MSGS"]


class BackupCopy(harness.ScratchDrives, unittest.TestCase):
    def setUp(self):
        if os.environ.get("ARCHSET_LINKS_STATIC") == "OFF":
            self.skipTest("archset is linked dynamically in this build (ARCHSET_STATIC=OFF)")
        self.archset = harness.binary("archset")
        self.doscmd = harness.binary("doscmd")
        self.make_drives("drive-a", "drive-c")

    def test_the_program_asks_for_no_name_service_and_loads_only_the_terminal_library(self):
        """The C library keeps such code for itself (its character-set
        conversions can load modules), and archset's own objects call none
        of it save one dlopen, of the terminfo library when there is a
        terminal to draw on; the link also warns of each in a static
        program, which development builds make an error."""
        objects = [os.path.join(harness.BINARY_DIR, "libarchset_lib.a"),
                   os.path.join(harness.BINARY_DIR, "CMakeFiles", "archset.dir", "driver",
                                "archset.cc.o")]
        listing = subprocess.run(["nm", "--undefined-only", "--format=posix"] + objects,
                                 capture_output=True, check=True, text=True).stdout
        wanted = set()
        member = None
        for line in listing.splitlines():
            fields = line.split()
            if line.endswith(":"):
                member = re.sub(r"^.*\[|\]:$|:$", "", line)
            elif len(fields) >= 2 and fields[1] == "U":
                wanted.add((os.path.basename(member), fields[0]))
        self.assertGreater(len(wanted), 0)
        self.assertEqual(sorted((member, name) for member, name in wanted
                                if NEEDS_MORE.match(name)), [("terminfo.cc.o", "dlopen")])

    def test_the_program_links_the_terse_terminate_handler_and_no_demangler(self):
        """The C++ run-time's verbose handler and its demangler would be
        the largest piece of the copy that goes onto the medium."""
        symbols = subprocess.run(["nm", "--defined-only", self.archset], capture_output=True,
                                 text=True, check=True).stdout
        self.assertIn("_ZN10__cxxabiv119__terminate_handlerE", symbols)
        self.assertNotRegex(symbols, r"__cxa_demangle|__verbose_terminate_handler")

    def test_the_backups_copy_runs_in_a_root_with_only_the_libraries_it_names(self):
        if os.geteuid() != 0:
            self.skipTest("chroot needs root")
        for d in DIRS:
            os.makedirs(self.c(d))
        main = self.c("RG")
        shutil.copy2(self.archset, os.path.join(main, "archset"))
        harness.write_file(os.path.join(main, "rgarch.cfg"),
                           b"".join(b'"' + v.encode() + b'"\r\n' for v in VALUES))
        env = harness.clean_env(COMSPEC=self.doscmd, DOSDRIVE_A=self.drive_a,
                                DOSDRIVE_C=self.drive_c)
        backup = harness.run([os.path.join(main, "archset"), "/B"], cwd=main, env=env)
        self.assertEqual(backup.returncode, 0, backup.stderr)
        copy = self.a("archset")

        dynamic = subprocess.run(["readelf", "--dynamic", copy], capture_output=True, text=True,
                                 check=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
        self.assertIn("libc.so.6", needed)
        self.assertEqual([name for name in needed if not SYSTEM_LIBRARIES.match(name)], [])

        # A root holding only the copy and the files of the libraries it
        # names, where this system has them: no /dev, no /etc.
        root = self.mkdir("root")
        libraries = self.root_with_libraries(root, copy)
        self.assertGreaterEqual(len(libraries), len(needed))
        chroot = shutil.which("chroot", path="/usr/sbin:/sbin:/usr/bin:/bin")
        run = subprocess.run([chroot, root, "/archset", "/?"], env={},
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                             start_new_session=True)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertIn(HELP, run.stdout)

    def test_without_the_terminal_library_a_terminal_is_one_with_no_entry(self):
        """The terminfo library is loaded only to draw on a terminal; a root
        without it (but with the entry TERM names) gets the text a dumb
        terminal gets, and the same root with it the entry's sequences."""
        if os.geteuid() != 0:
            self.skipTest("chroot needs root")
        entry = next((path for path in (os.path.join(d, "x", "xterm-256color") for d in
                                        ("/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"))
                      if os.path.exists(path)), None)
        # infocmp (ncurses-bin, essential) links the library.
        listing = subprocess.run(["ldd", shutil.which("infocmp")], capture_output=True, text=True,
                                 check=True).stdout
        tinfo = re.search(r"libtinfo\.so\.6 => (/\S+)", listing)
        self.assertTrue(entry and tinfo, "ncurses-base and libtinfo6 are installed")
        first_screens = {}
        for with_library in (False, True):
            root = self.mkdir(f"root-{with_library}")
            self.root_with_libraries(root, self.archset)
            os.makedirs(os.path.join(root, "terminfo", "x"))
            shutil.copy2(entry, os.path.join(root, "terminfo", "x"))
            if with_library:
                inside = os.path.join(root, tinfo.group(1).lstrip("/"))
                os.makedirs(os.path.dirname(inside), exist_ok=True)
                shutil.copy2(os.path.realpath(tinfo.group(1)), inside)
            chroot = shutil.which("chroot", path="/usr/sbin:/sbin:/usr/bin:/bin")
            term = harness.Terminal([chroot, root, "/archset", "/E"],
                                    env={"TERM": "xterm-256color", "TERMINFO": "/terminfo"})
            try:
                term.wait_for(lambda: term.raw.endswith(b"(DO NOT INCLUDE \\ AT END!)\r\n")
                              or term.raw.endswith(b"\x1b[?25h"), what="the first screen")
                term.wait_for_key_wait(what="the first screen")
                term.pump(0.01)  # all it wrote before the wait
                first_screens[with_library] = bytes(term.raw)
            finally:
                term.child.close(force=True)
        self.assertEqual(first_screens[False],
                         b"ArchivSet ver1.0 Alpha\r\nEnter Renegade main BBS directory: \r\n"
                         b"IE: C:\\RG (DO NOT INCLUDE \\ AT END!)\r\n")
        self.assertIn(b"\x1b[H\x1b[2J", first_screens[True])

    def root_with_libraries(self, root, program):
        """Copies program into root with the files of the libraries it names."""
        shutil.copy2(program, os.path.join(root, "archset"))
        listing = subprocess.run(["ldd", program], capture_output=True, text=True,
                                 check=True).stdout
        libraries = re.findall(r"(/\S+) \(0x", listing)
        for library in libraries:
            inside = os.path.join(root, library.lstrip("/"))
            os.makedirs(os.path.dirname(inside), exist_ok=True)
            shutil.copy2(os.path.realpath(library), inside)
        return libraries

    def test_doscmd_runs_in_an_empty_root(self):
        """It is started once a command of every backup and restore: a
        static program, it loads no library."""
        if os.geteuid() != 0:
            self.skipTest("chroot needs root")
        root = self.mkdir("root")
        shutil.copy2(self.doscmd, os.path.join(root, "doscmd"))
        chroot = shutil.which("chroot", path="/usr/sbin:/sbin:/usr/bin:/bin")
        run = subprocess.run([chroot, root, "/doscmd", "/C", 'MD "C:\\SAVED"'],
                             env={"DOSDRIVE_C": "/"}, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=60, start_new_session=True)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"", b""))
        self.assertEqual(sorted(os.listdir(root)), ["SAVED", "doscmd"])


class ReportAddress(unittest.TestCase):
    """A run without its configuration file fails with a report; the table
    of the installed manual page turns its address into a line of the
    sources, and the example in the manual page and the README is that
    very report."""

    def setUp(self):
        self.archset = harness.binary("archset")
        self.page = os.path.join(harness.BINARY_DIR, "man", "archset.1")
        self.assertTrue(os.path.exists(self.page), "every build makes the manual page")
        with harness.TempDir() as empty:
            run = harness.run([self.archset, "/B"], cwd=empty)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.report = REPORT.search(run.stdout)
        self.assertIsNotNone(self.report, run.stdout)

    def test_the_table_names_the_file_and_the_line_of_the_failing_call(self):
        table = dict(re.findall(r"^([0-9A-F]{4})  (\S+)$", harness.read_file(self.page).decode(),
                                re.MULTILINE))
        number, line = self.report.group(1).decode(), int(self.report.group(2), 16)
        self.assertIn(number, table)
        source = harness.read_file(os.path.join(harness.SOURCE_DIR, table[number]))
        self.assertLessEqual(line, source.count(b"\n"))
        where = subprocess.run([os.path.join(harness.SOURCE_DIR, "tools", "where"),
                                self.report.group(0).split()[-1].decode()],
                               capture_output=True, text=True, check=True)
        self.assertEqual(where.stdout, f"{table[number]}:{line}\n")

    def test_the_documented_example_is_the_real_report(self):
        example = self.report.group(0)
        for doc in ["README.md", "doc/archset.1"]:
            with self.subTest(doc=doc):
                self.assertIn(example, harness.read_file(os.path.join(harness.SOURCE_DIR, doc)))


if __name__ == "__main__":
    harness.main()
