"""Backup and restore for real: archset /B and /U with doscmd as the command
interpreter, Info-ZIP doing the archiving, and Python's zipfile as the
independent reader of what landed on the backup drive. Both drives are
scratch folders; no terminal (standard input /dev/null unless a test says
otherwise, a new session)."""

import os
import random
import re
import shutil
import stat
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BANNER = b"ArchivSet ver1.0 Alpha\r\n"
COPIED = b"        1 File(s) copied\r\n"
FILE_NOT_FOUND = b"File not found\r\n"
ADDING = b"  Adding: "


NOT_SAVED = b"  Not saved: "


def without_progress(out):
    """The output less the line doscmd shows for each file it archives, and
    for each subfolder it leaves out."""
    return b"".join(line for line in out.splitlines(keepends=True)
                    if not line.startswith(ADDING)
                    and not (line.startswith(NOT_SAVED) and line.endswith(b" (a folder)\r\n")))
UNABLE_TO_CREATE = b"Unable to create directory\r\n"

# Archive name and the slot (0-based: main, data, misc, menus, protocols,
# messages) whose directory it holds, in the order of the runs.
ARCHIVES = [("BBSMSG.ZIP", 5), ("BBSMAIN.ZIP", 0), ("BBSDATA.ZIP", 1), ("BBSMISC.ZIP", 2),
            ("BBSMENUS.ZIP", 3), ("BBSPROT.ZIP", 4)]

_random = random.Random(1994)


def text(lines, word):
    return b"".join(b"%s line %d of the board\r\n" % (word, i) for i in range(lines))


def binary(size):
    """Every byte value, from a seeded generator, compressible by deflate."""
    block = bytes(range(256)) + _random.randbytes(256)
    return (block * (size // len(block) + 1))[:size]


class BackupRestore(harness.ScratchDrives, unittest.TestCase):
    def setUp(self):
        self.archset_binary = harness.binary("archset")
        self.doscmd = harness.binary("doscmd")
        self.make_drives("drive-a", "drive-c")
        self.env = harness.clean_env(COMSPEC=self.doscmd, DOSDRIVE_A=self.drive_a,
                                     DOSDRIVE_C=self.drive_c)

    # -- helpers ---------------------------------------------------------

    def tree(self, root=None):
        """Every entry under root (default: the whole scratch folder) by its
        path relative to root: a file as its content and whether it is
        executable, anything else as its kind."""
        root = root or self.top
        found = {}
        for folder, dirs, files in os.walk(root):
            for name in dirs + files:
                path = os.path.join(folder, name)
                st = os.lstat(path)
                if stat.S_ISREG(st.st_mode):
                    found[os.path.relpath(path, root)] = (harness.read_file(path),
                                                          bool(st.st_mode & 0o100))
                else:
                    found[os.path.relpath(path, root)] = stat.S_IFMT(st.st_mode)
        return found

    def install(self, dirs, files, values):
        """An installation on drive C: the six directories (host paths
        relative to drive C:), the files {host path relative to drive C::
        content}, and archset with rgarch.cfg in the main directory."""
        for d in dirs:
            os.makedirs(self.c(d), exist_ok=True)
        for path, data in files.items():
            harness.write_file(self.c(path), data)
        main = self.c(dirs[0])
        shutil.copy2(self.archset_binary, os.path.join(main, "archset"))
        self.config = harness.config_records(values)
        harness.write_file(os.path.join(main, "rgarch.cfg"), self.config)
        return main

    def archset(self, option, cwd, stdin=subprocess.DEVNULL):
        """The copy of archset in cwd, run from there; its standard output.
        A prompt that waited for a terminal would run into the timeout."""
        if isinstance(stdin, bytes):
            result = subprocess.run([os.path.join(cwd, "archset"), option], cwd=cwd,
                                    env=self.env, input=stdin, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=60, start_new_session=True)
        else:
            result = harness.run([os.path.join(cwd, "archset"), option], cwd=cwd, env=self.env,
                                 stdin=stdin)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        return result.stdout

    def assert_archive(self, name, expected):
        """The archive on drive A: holds exactly the expected {name: content},
        without paths; every file that deflate can shrink is deflated."""
        with zipfile.ZipFile(self.a(name)) as archive:
            self.assertIsNone(archive.testzip(), name)  # every CRC checks
            self.assertEqual(sorted(archive.namelist()), sorted(expected), name)
            for info in archive.infolist():
                self.assertEqual(archive.read(info), expected[info.filename], info.filename)
                if info.file_size:
                    self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED, info.filename)
                    self.assertLess(info.compress_size, info.file_size, info.filename)

    def assert_only_added(self, before, after, added):
        """after is before plus exactly the entries `added` (paths relative
        to the scratch folder); nothing else was made, changed or removed."""
        self.assertEqual({k: v for k, v in after.items() if k not in added}, before)
        self.assertEqual(sorted(set(after) - set(before)), sorted(added))

    def expected_entries(self, folder):
        """The regular files directly in a host folder: what its archive holds."""
        return {e.name: harness.read_file(e.path) for e in os.scandir(folder)
                if e.is_file(follow_symlinks=False)}

    # -- the sample installation ----------------------------------------

    DIRS = ["RG", "RG/DATA", "RG/MISC", "RG/MENUS", "RG/PROTOCOL", "RG/MSGS"]
    VALUES = ["C:\\RG", "C:\\RG\\DATA", "C:\\RG\\MISC", "C:\\RG\\MENUS", "C:\\RG\\PROTOCOL",
              "C:\\RG\\MSGS", "A"]
    FILES = {
        "RG/RENEGADE.CFG": text(40, b"Config"),
        "RG/EMPTY.TXT": b"",
        "RG/RENEGADE.OVR": binary(70000),
        "RG/DATA/USERS.DAT": binary(12345),
        "RG/DATA/NAMES.LST": b"SysOp\r\nGuest\r\n" * 20,
        "RG/MISC/WELCOME.ANS": text(30, b"\x1b[1;33mWelcome\xb0\xb1\xb2"),
        "RG/MISC/SUB/DEEP.TXT": text(10, b"Not archived: a subfolder"),
        "RG/MENUS/MAIN.MNU": text(25, b"Main menu"),
        "RG/MENUS/FILE.MNU": text(25, b"File menu"),
        "RG/PROTOCOL/PROTOCOL.DAT": binary(2048),
        "RG/MSGS/GENERAL.MSG": text(2000, b"Message"),
        "RG/MSGS/EMPTY.MSG": b"",
    }

    def sample(self):
        return self.install(self.DIRS, self.FILES, self.VALUES)

    # -- tests -----------------------------------------------------------

    def test_backup_and_restore_put_the_installation_back_byte_for_byte(self):
        main = self.sample()
        original = self.tree(main)
        before = self.tree()

        out = self.archset("/B", main)
        # DEL on an empty drive, six archiver runs that show each file as
        # it is added, two copies.
        self.assertEqual(without_progress(out), BANNER + FILE_NOT_FOUND + COPIED * 2)
        self.assertIn(ADDING + b"EMPTY.MSG\r\n" + ADDING + b"GENERAL.MSG\r\n", out)
        self.assertEqual(out.count(ADDING), len([f for f in self.FILES if "/SUB/" not in f]) + 2)
        # The subfolders that stay out are named, each in the run of its folder.
        self.assertEqual([l for l in out.splitlines() if l.startswith(NOT_SAVED)],
                         [NOT_SAVED + n + b" (a folder)"
                          for n in (b"DATA", b"MENUS", b"MISC", b"MSGS", b"PROTOCOL", b"SUB")])
        on_a = [name for name, _ in ARCHIVES] + ["archset", "rgarch.cfg"]
        self.assert_only_added(before, self.tree(), [os.path.join("drive-a", n) for n in on_a])
        files = self.FILES
        program = harness.read_file(self.archset_binary)
        self.assert_archive("BBSMSG.ZIP", {"GENERAL.MSG": files["RG/MSGS/GENERAL.MSG"],
                                           "EMPTY.MSG": b""})
        # The main directory's own files only: its subdirectories are not
        # followed, and the program and its configuration are files of it.
        self.assert_archive("BBSMAIN.ZIP", {"RENEGADE.CFG": files["RG/RENEGADE.CFG"],
                                            "EMPTY.TXT": b"",
                                            "RENEGADE.OVR": files["RG/RENEGADE.OVR"],
                                            "archset": program, "rgarch.cfg": self.config})
        self.assert_archive("BBSDATA.ZIP", {"USERS.DAT": files["RG/DATA/USERS.DAT"],
                                            "NAMES.LST": files["RG/DATA/NAMES.LST"]})
        self.assert_archive("BBSMISC.ZIP", {"WELCOME.ANS": files["RG/MISC/WELCOME.ANS"]})
        self.assert_archive("BBSMENUS.ZIP", {"MAIN.MNU": files["RG/MENUS/MAIN.MNU"],
                                             "FILE.MNU": files["RG/MENUS/FILE.MNU"]})
        self.assert_archive("BBSPROT.ZIP",
                            {"PROTOCOL.DAT": files["RG/PROTOCOL/PROTOCOL.DAT"]})
        self.assertEqual(self.tree(self.drive_a)["archset"], (program, True))
        self.assertEqual(self.tree(self.drive_a)["rgarch.cfg"], (self.config, False))

        shutil.rmtree(self.c("RG"))
        on_drive_a = self.tree(self.drive_a)
        out = self.archset("/U", self.drive_a)
        lines = out.split(b"\r\n")
        extracted = sorted(line for line in lines if line.startswith(b"  Extracting: "))
        self.assertEqual([line for line in lines if line not in extracted],
                         [BANNER[:-2]] + [COPIED[:-2]] * 2 + [b""])
        restored = self.tree(main)
        expected = {k: v for k, v in original.items() if not k.startswith("MISC/SUB")}
        self.assertEqual(restored, expected)
        self.assertEqual(len(extracted), len([v for v in expected.values() if v != stat.S_IFDIR]))
        self.assertEqual(self.tree(self.drive_a), on_drive_a)

    def test_backup_and_restore_start_no_archiver(self):
        main = self.sample()
        original = self.tree(main)
        trace = os.path.join(self.top, "programs")
        for option in ("/B", "/U"):
            if option == "/U":
                shutil.rmtree(self.c("RG"))
            cwd = main if option == "/B" else self.drive_a
            result = harness.run(["strace", "-f", "-qq", "-e", "trace=execve", "-o", trace,
                                  os.path.join(cwd, "archset"), option], cwd=cwd, env=self.env)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(trace) as started:
                programs = {os.path.basename(re.search(r'execve\("([^"]*)"', line).group(1))
                            for line in started if "execve(" in line}
            # archset, and the interpreter it hands its command lines to.
            self.assertEqual(programs, {"archset", "doscmd"}, option)
        self.assertEqual(self.tree(main),
                         {k: v for k, v in original.items() if not k.startswith("MISC/SUB")})

    def test_a_second_backup_first_deletes_every_archive_on_the_target(self):
        main = self.sample()
        self.archset("/B", main)
        for name in ["OLD.ZIP", "other.zip"]:
            harness.write_file(self.a(name), b"PK old archive")
        for name in ["KEEP.TXT", "NOTZIP.ZIP.BAK"]:
            harness.write_file(self.a(name), b"kept " + name.encode())
        # zip would update an archive that is still there and keep the
        # entry of a file that has gone since.
        os.remove(self.c("RG", "MSGS", "EMPTY.MSG"))
        harness.write_file(self.c("RG", "MSGS", "GENERAL.MSG"), text(100, b"Changed"))
        harness.write_file(self.c("RG", "MSGS", "NEW.MSG"), text(10, b"New"))

        out = self.archset("/B", main)
        self.assertEqual(without_progress(out), BANNER + COPIED * 2)
        self.assertEqual(sorted(os.listdir(self.drive_a)),
                         sorted(["BBSDATA.ZIP", "BBSMAIN.ZIP", "BBSMENUS.ZIP", "BBSMISC.ZIP",
                                 "BBSMSG.ZIP", "BBSPROT.ZIP", "KEEP.TXT", "NOTZIP.ZIP.BAK",
                                 "archset", "rgarch.cfg"]))
        for name in ["KEEP.TXT", "NOTZIP.ZIP.BAK"]:
            self.assertEqual(harness.read_file(self.a(name)), b"kept " + name.encode())
        self.assert_archive("BBSMSG.ZIP", {"GENERAL.MSG": text(100, b"Changed"),
                                           "NEW.MSG": text(10, b"New")})
        for name, slot in ARCHIVES[1:]:
            self.assert_archive(name, self.expected_entries(self.c(self.DIRS[slot])))

    def test_hostile_directory_names_are_archived_and_restored_as_literal_paths(self):
        # Characters that a shell would take as chaining, piping, redirection,
        # substitution, variables or an option. The messages directory is
        # relative (a leading dash), so it is taken from the main directory
        # in the backup and made in the backup drive's folder in the restore.
        main_name = "B B&ECHO X"
        dirs = [main_name, main_name + "/A|B;C>D", main_name + "/$(TOUCH X)",
                main_name + "/`TOUCH Y`", main_name + "/%PATH% %COMSPEC%",
                main_name + "/-MSGS"]
        values = ["C:\\" + main_name] + ["C:\\" + d.replace("/", "\\") for d in dirs[1:5]] + \
                 ["-MSGS", "A"]
        files = {}
        for i, d in enumerate(dirs):
            files[d + "/FILE%d.TXT" % i] = text(20 + i, b"Slot %d" % i)
            files[d + "/-rf"] = text(5, b"dash")
            files[d + "/$(touch Z)"] = binary(3000 + i)
        main = self.install(dirs, files, values)
        before = self.tree()

        self.assertEqual(without_progress(self.archset("/B", main)),
                         BANNER + FILE_NOT_FOUND + COPIED * 2)
        on_a = [name for name, _ in ARCHIVES] + ["archset", "rgarch.cfg"]
        self.assert_only_added(before, self.tree(), [os.path.join("drive-a", n) for n in on_a])
        for name, slot in ARCHIVES:
            expected = self.expected_entries(self.c(dirs[slot]))
            self.assertEqual(len(expected), 5 if slot == 0 else 3)
            self.assert_archive(name, expected)

        backed_up = self.tree()
        shutil.rmtree(main)
        out = self.archset("/U", self.drive_a)
        self.assertNotIn(b"Unable", out)
        self.assertNotIn(b"not found", out)
        # What was made: the tree as it was, but the messages directory in
        # the folder that the restore ran from.
        c_main = os.path.join("drive-c", main_name)
        expected = {}
        for path, entry in backed_up.items():
            moved = path.startswith(os.path.join(c_main, "-MSGS"))
            expected[path.replace(c_main, "drive-a", 1) if moved else path] = entry
        self.assertEqual(self.tree(), expected)

    def test_restore_onto_an_installation_that_exists_goes_on_past_md(self):
        # Directories there already, one file changed, one gone, one extra.
        # doscmd asks about every file that exists already on standard input;
        # without a terminal there, standard input at its end answers None
        # (keep them all), and nothing waits.
        cases = [
            ("stdin at its end", subprocess.DEVNULL, False),
            ("answered All each time", b"A\n" * 6, True),
        ]
        for name, stdin, replaced in cases:
            with self.subTest(name):
                shutil.rmtree(self.drive_c)
                shutil.rmtree(self.drive_a)
                os.mkdir(self.drive_c)
                os.mkdir(self.drive_a)
                main = self.sample()
                original = self.tree(main)
                self.archset("/B", main)
                harness.write_file(self.c("RG", "MSGS", "GENERAL.MSG"), b"changed since the backup")
                os.remove(self.c("RG", "DATA", "USERS.DAT"))
                harness.write_file(self.c("RG", "MENUS", "EXTRA.MNU"), b"not in the backup")

                out = self.archset("/U", self.drive_a, stdin=stdin)
                self.assertTrue(out.startswith(BANNER + UNABLE_TO_CREATE * 6), out)
                self.assertTrue(out.endswith(COPIED * 2), out)
                # One question per archive that meets an existing file.
                self.assertEqual(out.count(b"? [y]es, [n]o, [A]ll, [N]one: "), 6)
                expected = dict(original)
                expected["MENUS/EXTRA.MNU"] = (b"not in the backup", False)
                if not replaced:
                    expected["MSGS/GENERAL.MSG"] = (b"changed since the backup", False)
                self.assertEqual(self.tree(main), expected)

    def test_values_in_small_letters_reach_the_commands_in_capitals(self):
        # Host folders in mixed case; the values in small letters. The
        # commands carry capitals, which doscmd matches ignoring case.
        dirs = ["Rg", "Rg/Data", "Rg/misc", "Rg/MENUS", "Rg/Protocol", "Rg/msgs"]
        values = ["c:\\rg", "c:\\rg\\data", "c:\\rg\\misc", "c:\\rg\\menus", "c:\\rg\\protocol",
                  "c:\\rg\\msgs", "a"]
        files = {d + "/FILE.%d" % i: text(10 + i, b"slot %d" % i) for i, d in enumerate(dirs)}
        main = self.install(dirs, files, values)
        original = self.tree(main)
        self.assertEqual(without_progress(self.archset("/B", main)),
                         BANNER + FILE_NOT_FOUND + COPIED * 2)
        for name, slot in ARCHIVES:
            self.assert_archive(name, self.expected_entries(self.c(dirs[slot])))

        # Into the folders that are there, whatever their case.
        for path in files:
            os.remove(self.c(path))
        self.archset("/U", self.drive_a)
        self.assertEqual(self.tree(main), original)
        self.assertEqual(os.listdir(self.drive_c), ["Rg"])

        # Made afresh, the folders get the names the commands gave them.
        shutil.rmtree(main)
        self.archset("/U", self.drive_a)
        self.assertEqual(os.listdir(self.drive_c), ["RG"])

        def capitalised(path, entry):
            if entry == stat.S_IFDIR:
                return path.upper()
            folder, name = os.path.split(path)
            return os.path.join(folder.upper(), name)
        self.assertEqual(self.tree(self.c("RG")),
                         {capitalised(k, v): v for k, v in original.items()})


if __name__ == "__main__":
    harness.main()
