"""End-to-end tests of doscmd, the DOS-style command interpreter stand-in:
real drive folders, real zip and unzip, and Python's zipfile as the
independent reader and writer of archives."""

import os
import shutil
import stat
import subprocess
import sys
import unittest
import warnings
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# Compressible, but holding every byte value.
BINARY = bytes(range(256)) * 64 + bytes(range(255, -1, -1)) * 64
TEXT = b"".join(b"Message line %d\r\n" % i for i in range(2000))

HOSTILE_NAMES = [
    "a&b|c;d>e<f",
    "$(touch PWNED1)",
    "`touch PWNED2`",
    ";touch PWNED3",
    "%PATH%.txt",
    "$HOME",
    "sp ace.dat",
    "-rf",
    "--help",
    "-",
    "[x]*?.txt",
    "*",
    "back\\slash",
    "quote'single",
]


class DosCmd(harness.ScratchDrives, unittest.TestCase):
    def setUp(self):
        self.doscmd = harness.binary("doscmd")
        # Wildcards and blanks in the drive's own folder name are data too.
        self.make_drives("floppy", "drive c [1]*?")
        self.outside = self.mkdir("outside")
        harness.write_file(os.path.join(self.outside, "secret"), b"secret")
        self.env = harness.clean_env(DOSDRIVE_A=self.drive_a, DOSDRIVE_C=self.drive_c)

    # -- helpers ---------------------------------------------------------

    def dos(self, line, cwd=None, stdin=b"", env=None, status=0):
        """Runs `doscmd /C line`, checks its exit status (None: any);
        returns its standard output as bytes."""
        result = subprocess.run([self.doscmd, "/C", line], cwd=cwd or self.drive_c,
                                env=env or self.env, input=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        if status is not None:
            self.assertEqual(result.returncode, status, (line, result.stdout, result.stderr))
        return result.stdout

    def tree(self):
        """Every path under the scratch folder, with its kind and content."""
        found = {}
        for folder, dirs, files in os.walk(self.top):
            for name in dirs + files:
                path = os.path.join(folder, name)
                st = os.lstat(path)
                if stat.S_ISREG(st.st_mode):
                    found[path] = harness.read_file(path)
                else:
                    found[path] = stat.S_IFMT(st.st_mode)
        return found

    def make_bbs(self):
        msgs = self.c("RG", "MSGS")
        harness.write_file(os.path.join(msgs, "GENERAL.MSG"), TEXT)
        harness.write_file(os.path.join(msgs, "USERS.DAT"), BINARY)
        harness.write_file(os.path.join(msgs, "EMPTY.MSG"))
        harness.write_file(os.path.join(msgs, "noext"), b"no extension " * 50)
        harness.write_file(os.path.join(msgs, "SUB", "DEEP.MSG"), b"must not be archived")
        os.symlink(os.path.join(self.outside, "secret"), os.path.join(msgs, "LINK.MSG"))
        return msgs

    def assert_no_leftovers(self, folder):
        for name in os.listdir(folder):
            self.assertFalse(name.startswith(".doscmd-"), name)

    # -- built-ins -------------------------------------------------------

    def test_del_removes_matching_regular_files_only(self):
        for name in ["BBSMSG.ZIP", "old.zip", "KEEP.TXT", "A.ZIP.BAK"]:
            harness.write_file(self.a(name), b"x")
        os.mkdir(self.a("DIR.ZIP"))
        os.symlink(os.path.join(self.outside, "secret"), self.a("LINK.ZIP"))
        self.assertEqual(self.dos('DEL "A":\\*.ZIP'), b"")
        self.assertEqual(sorted(os.listdir(self.drive_a)),
                         ["A.ZIP.BAK", "DIR.ZIP", "KEEP.TXT", "LINK.ZIP"])
        self.assertEqual(self.dos('DEL "A":\\*.ZIP'), b"File not found\r\n")
        self.assertEqual(self.dos("DEL B:\\*.ZIP", status=1), b"Invalid drive specification\r\n")
        self.assertEqual(harness.read_file(os.path.join(self.outside, "secret")), b"secret")

    def test_md_makes_one_level(self):
        self.assertEqual(self.dos('MD "C:\\RG"'), b"")
        self.assertEqual(self.dos('MD "C:\\RG\\Data"'), b"")
        self.assertTrue(os.path.isdir(self.c("RG", "Data")))
        # A folder that exists is no failure; one that cannot be made is.
        for line, status in [('MD "C:\\RG"', 0), ('MD "c:\\rg\\DATA"', 0),
                             ('MD "C:\\NO\\SUCH"', 2)]:
            self.assertEqual(self.dos(line, status=status), b"Unable to create directory\r\n", line)
        self.assertEqual(sorted(os.listdir(self.drive_c)), ["RG"])

    def test_copy_program_and_configuration_to_a_bare_drive(self):
        main = self.mkdir("drive c [1]*?", "RG")
        program = harness.write_file(os.path.join(main, "archset"), b"#!/bin/sh\necho hello\n")
        os.chmod(program, 0o755)
        harness.write_file(os.path.join(main, "rgarch.cfg"), b'"C:\\RG"\r\n')
        harness.write_file(self.a("RGARCH.CFG"), b"old")
        self.assertEqual(self.dos("COPY ARCHSET.EXE \"A\":", cwd=main),
                         b"        1 File(s) copied\r\n")
        self.assertEqual(self.dos("COPY RGARCH.CFG \"A\":", cwd=main),
                         b"        1 File(s) copied\r\n")
        self.assertEqual(harness.read_file(self.a("archset")), harness.read_file(program))
        self.assertTrue(os.access(self.a("archset"), os.X_OK))
        self.assertEqual(harness.read_file(self.a("RGARCH.CFG")), b'"C:\\RG"\r\n')  # replaced in place
        self.assertEqual(sorted(os.listdir(self.drive_a)), ["RGARCH.CFG", "archset"])
        self.assertEqual(self.dos("COPY RGARCH.CFG", cwd=main, status=3),
                         b"File cannot be copied onto itself\r\n        0 File(s) copied\r\n")
        self.assertEqual(self.dos("COPY NONE.CFG A:", cwd=main, status=2),
                         b"File not found\r\n        0 File(s) copied\r\n")

    def test_no_path_leaves_its_drive(self):
        os.symlink(self.outside, self.c("OUT"))
        os.mkdir(self.c("RG"))
        before = self.tree()
        lines = [
            "COPY ..\\..\\..\\..\\..\\..\\..\\etc\\passwd A:",
            "COPY C:\\OUT\\secret A:",
            "COPY C:\\..\\outside\\secret A:",
            "DEL C:\\OUT\\*.*",
            "DEL ..\\..\\..\\outside\\secret",
            "MD C:\\OUT\\NEW",
            "COPY C:\\RG A:\\..\\..\\outside\\secret",
        ]
        for line in lines:
            self.assertNotEqual(subprocess.run([self.doscmd, "/C", line], cwd=self.c("RG"),
                                               env=self.env, stdout=subprocess.DEVNULL,
                                               stdin=subprocess.DEVNULL).returncode, 0, line)
        self.assertEqual(self.tree(), before)

    # -- archivers -------------------------------------------------------

    def test_pkzip_archives_files_without_paths_and_pkunzip_restores_them(self):
        msgs = self.make_bbs()
        self.assertEqual(self.dos('PKZIP.EXE -EX "A":\\BBSMSG.ZIP "C:\\RG\\MSGS"\\*.*'),
                         b"  Not saved: LINK.MSG (a link)\r\n  Not saved: SUB (a folder)\r\n"
                         + b"".join(b"  Adding: %s\r\n" % n
                                    for n in [b"EMPTY.MSG", b"GENERAL.MSG", b"USERS.DAT", b"noext"]))
        with zipfile.ZipFile(self.a("BBSMSG.ZIP")) as archive:
            self.assertIsNone(archive.testzip())
            infos = {info.filename: info for info in archive.infolist()}
            self.assertEqual(sorted(infos), ["EMPTY.MSG", "GENERAL.MSG", "USERS.DAT", "noext"])
            for name, info in infos.items():
                self.assertEqual(archive.read(name), harness.read_file(os.path.join(msgs, name)), name)
                if info.file_size:
                    self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED, name)
                    self.assertLess(info.compress_size, info.file_size, name)

        restored = self.mkdir("drive c [1]*?", "NEW")
        output = self.dos('PKUNZIP.EXE BBSMSG.ZIP "C:\\NEW"', cwd=self.drive_a)
        self.assertIn(b"  Extracting: USERS.DAT\r\n", output)
        for name in ["EMPTY.MSG", "GENERAL.MSG", "USERS.DAT", "noext"]:
            self.assertEqual(harness.read_file(os.path.join(restored, name)),
                             harness.read_file(os.path.join(msgs, name)), name)
        self.assertEqual(sorted(os.listdir(restored)),
                         ["EMPTY.MSG", "GENERAL.MSG", "USERS.DAT", "noext"])

    def test_pkunzip_t_tests_every_entry_in_process_and_writes_nothing(self):
        # Info-ZIP's zip and Python's zipfile are the reference writers.
        msgs = self.make_bbs()
        subprocess.run(["zip", "-q", "-9", "-j", self.a("BBSMSG.ZIP"),
                        os.path.join(msgs, "GENERAL.MSG"), os.path.join(msgs, "USERS.DAT")],
                       check=True)
        with zipfile.ZipFile(self.a("BBSFILE.ZIP"), "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("ZEROS.DAT", bytes(1024 * 1024 + 1))
            archive.writestr("EMPTY.DAT", b"")
        before = self.tree()
        self.assertEqual(self.dos("PKUNZIP -T A:\\BBSMSG.ZIP"), b"No errors - BBSMSG.ZIP\r\n")
        self.assertEqual(self.dos("pkunzip -t a:\\bbsfile"), b"No errors - BBSFILE.ZIP\r\n")
        data = bytearray(harness.read_file(self.a("BBSMSG.ZIP")))
        data[30 + len("GENERAL.MSG") + 40] ^= 0x55  # inside GENERAL.MSG's deflated data
        harness.write_file(self.a("BBSMSG.ZIP"), bytes(data))
        before[self.a("BBSMSG.ZIP")] = bytes(data)
        self.assertEqual(self.dos("PKUNZIP -T A:\\BBSMSG.ZIP", status=5),
                         b"  Damaged: GENERAL.MSG\r\nArchive damaged - BBSMSG.ZIP\r\n")
        self.assertEqual(self.dos("PKUNZIP -T A:\\NONE.ZIP", status=2), b"File not found\r\n")
        self.assertEqual(self.tree(), before)
        # No archiver is started to test.
        env = dict(self.env, PATH="/nonexistent")
        self.assertEqual(self.dos("PKUNZIP -T A:\\BBSFILE.ZIP", env=env),
                         b"No errors - BBSFILE.ZIP\r\n")

    def test_pkzip_and_pkunzip_start_no_program(self):
        self.make_bbs()
        trace = os.path.join(self.top, "programs")
        empty = self.mkdir("drive c [1]*?", "EMPTY")
        for line in ['PKZIP -EX "A":\\BBSMSG.ZIP "C:\\RG\\MSGS"\\*.*',
                     "PKUNZIP -T A:\\BBSMSG.ZIP", "PKUNZIP A:\\BBSMSG.ZIP C:\\EMPTY",
                     "PKUNZIP A:\\BBSMSG.ZIP C:\\RG\\MSGS"]:
            subprocess.run(["strace", "-f", "-qq", "-e", "trace=execve", "-o", trace,
                            self.doscmd, "/C", line], cwd=self.drive_c, env=self.env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            with open(trace) as started:
                programs = [l for l in started if "execve(" in l]
            self.assertEqual(len(programs), 1, programs)  # doscmd itself
            self.assertIn(self.doscmd, programs[0])
        self.assertEqual(sorted(os.listdir(empty)),
                         ["EMPTY.MSG", "GENERAL.MSG", "USERS.DAT", "noext"])

    def test_pkunzip_asks_before_replacing(self):
        msgs = self.make_bbs()
        self.dos('PKZIP.EXE -EX "A":\\BBSMSG.ZIP "C:\\RG\\MSGS"\\GENERAL.MSG "C:\\RG\\MSGS"\\NOEXT')
        target = self.mkdir("drive c [1]*?", "T")
        harness.write_file(os.path.join(target, "general.msg"), b"old general")
        harness.write_file(os.path.join(target, "noext"), b"old noext")
        output = self.dos('PKUNZIP BBSMSG.ZIP "C:\\T"', cwd=self.drive_a, stdin=b"n\ny\n")
        self.assertIn(b"replace general.msg? [y]es, [n]o, [A]ll, [N]one: ", output)
        self.assertEqual(harness.read_file(os.path.join(target, "general.msg")), b"old general")
        self.assertEqual(harness.read_file(os.path.join(target, "noext")),
                         harness.read_file(os.path.join(msgs, "noext")))
        self.dos('PKUNZIP BBSMSG.ZIP "C:\\T"', cwd=self.drive_a, stdin=b"A\n")
        self.assertEqual(harness.read_file(os.path.join(target, "general.msg")), TEXT)
        self.assertEqual(sorted(os.listdir(target)), ["general.msg", "noext"])

    def test_the_archivers_environment_variables_have_no_effect(self):
        msgs = self.make_bbs()
        env = dict(self.env, ZIP="-m", ZIPOPT="-m -r", UNZIP="-x *", UNZIPOPT="-x *")
        self.dos('PKZIP -EX "A":\\BBSMSG.ZIP "C:\\RG\\MSGS"\\*.*', env=env)
        self.assertTrue(os.path.exists(os.path.join(msgs, "GENERAL.MSG")))  # -m moves
        with zipfile.ZipFile(self.a("BBSMSG.ZIP")) as archive:
            self.assertNotIn("SUB/DEEP.MSG", archive.namelist())  # -r recurses
        target = self.mkdir("drive c [1]*?", "T")
        self.dos('PKUNZIP BBSMSG.ZIP "C:\\T"', cwd=self.drive_a, env=env)
        self.assertIn("GENERAL.MSG", os.listdir(target))

    def test_a_hostile_archive_restores_nothing_outside_and_no_link(self):
        victim = os.path.join(self.outside, "secret")
        token = os.path.basename(self.top)  # unique names, even outside the scratch folder
        escapes = [f"../{token}-1", f"../../../../../../{token}-2", f"/tmp/{token}-3",
                   f"sub/../../{token}-4"]

        def symlink(name, to):
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            return info, to

        with zipfile.ZipFile(self.a("EVIL.ZIP"), "w") as archive:
            for name in escapes:
                archive.writestr(name, b"escaped")
            archive.writestr("dir/", b"")
            archive.writestr(*symlink("link", victim))
            archive.writestr(*symlink("uplink", "../../outside"))
            archive.writestr("good.txt", b"good")
        # The same name again, after the link: the two cannot both come
        # back, and the archive is refused whole.
        shutil.copy(self.a("EVIL.ZIP"), self.a("TWICE.ZIP"))
        with zipfile.ZipFile(self.a("TWICE.ZIP"), "a") as archive:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                archive.writestr("link", b"written through the link")
        target = self.mkdir("drive c [1]*?", "T")
        before = self.tree()
        self.assertEqual(self.dos('PKUNZIP TWICE.ZIP "C:\\T"', cwd=self.drive_a, status=3),
                         b"File creation error - link\r\n"
                         b"File creation error - TWICE.ZIP not extracted\r\n")
        self.assertEqual(self.tree(), before)
        self.dos('PKUNZIP EVIL.ZIP "C:\\T"', cwd=self.drive_a, stdin=b"A\n")
        after = self.tree()

        for path in set(before) | set(after):
            if not path.startswith(target + os.sep):
                self.assertEqual(after.get(path), before.get(path), path)
        for name in escapes:
            for start in (target, os.path.join(target, "work")):
                escaped = os.path.normpath(os.path.join(start, name))
                if not escaped.startswith(target + os.sep):
                    self.assertFalse(os.path.lexists(escaped), escaped)
        self.assertEqual(harness.read_file(victim), b"secret")
        for name in os.listdir(target):
            self.assertTrue(stat.S_ISREG(os.lstat(os.path.join(target, name)).st_mode), name)
        self.assertEqual(harness.read_file(os.path.join(target, "good.txt")), b"good")
        self.assert_no_leftovers(target)

    def test_hostile_names_are_literal_file_names(self):
        hostile = self.mkdir("drive c [1]*?", "H")
        for i, name in enumerate(HOSTILE_NAMES):
            harness.write_file(os.path.join(hostile, name), b"content %d " % i * 40)
        harness.write_file(os.path.join(hostile, "sentinel.txt"), b"sentinel")
        before = self.tree()

        # The archive's own name is hostile too (and a `[` for unzip).
        archive_name = "[x] -y &$(touch PWNED4).ZIP"
        added = self.dos(f'PKZIP -EX "A:\\{archive_name}" "C:\\H"\\*.*').split(b"\r\n")
        self.assertEqual(sorted(added), sorted([b""] + [b"  Adding: " + n.encode()
                                                        for n in HOSTILE_NAMES + ["sentinel.txt"]]))
        with zipfile.ZipFile(self.a(archive_name)) as archive:
            self.assertEqual(sorted(archive.namelist()),
                             sorted(HOSTILE_NAMES + ["sentinel.txt"]))
            for name in HOSTILE_NAMES:
                self.assertEqual(archive.read(name), harness.read_file(os.path.join(hostile, name)), name)

        # A name that unzip's wildcards would match instead of the archive.
        with zipfile.ZipFile(self.a("x -y &$(touch PWNED4).ZIP"), "w") as decoy:
            decoy.writestr("decoy.txt", b"wrong archive")
        out = self.mkdir("drive c [1]*?", "OUT")
        self.dos(f'PKUNZIP "{archive_name}" "C:\\OUT"', cwd=self.drive_a)
        self.assertEqual(sorted(os.listdir(out)), sorted(HOSTILE_NAMES + ["sentinel.txt"]))

        self.assertEqual(self.dos('DEL "C:\\H\\a&b|c;d>e<f"'), b"")
        self.assertEqual(self.dos('COPY "C:\\H\\-rf" "C:\\H\\--help"'),
                         b"        1 File(s) copied\r\n")
        after = self.tree()
        self.assertNotIn(os.path.join(hostile, "a&b|c;d>e<f"), after)
        self.assertEqual(after[os.path.join(hostile, "--help")], before[os.path.join(hostile, "-rf")])
        for path in before:
            if os.path.basename(path) not in ("a&b|c;d>e<f", "--help"):
                self.assertEqual(after.get(path), before[path], path)
        for folder, dirs, files in os.walk(self.top):
            for name in dirs + files:
                self.assertFalse(name.startswith("PWNED"), os.path.join(folder, name))
        self.assertFalse(any(n.startswith("PWNED") for n in os.listdir(self.drive_c)))

    def test_unknown_commands_and_usage(self):
        for line in ["FORMAT C:", "ARCHSET.EXE /B", "DIR", "echo hi > x"]:
            self.assertEqual(self.dos(line, status=1), b"Bad command or file name\r\n", line)
        self.assertEqual(os.listdir(self.drive_c), [])
        result = harness.run([self.doscmd], env=self.env)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"/C", result.stdout)


if __name__ == "__main__":
    harness.main()
