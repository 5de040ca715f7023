"""The Windows release zip, as a sysop unpacks it: the programs, the
guide README.TXT with the table of source file numbers, the nightly and
the copyright, the texts with CR LF line ends.

ARCHSET_WINDOWS_ZIP names the zip; ARCHSET_SOURCE_DIR the source tree."""

import binascii
import os
import re
import unittest
import zipfile

ZIP = os.environ["ARCHSET_WINDOWS_ZIP"]
SOURCE_DIR = os.environ["ARCHSET_SOURCE_DIR"]
PROGRAMS = ["archset.exe", "PKZIP.EXE", "PKUNZIP.EXE"]
TEXTS = ["README.TXT", "archset-nightly.cmd", "COPYRIGHT.TXT"]


def source(*names):
    with open(os.path.join(SOURCE_DIR, *names), "rb") as f:
        return f.read()


class ReleaseZip(unittest.TestCase):
    def setUp(self):
        self.zip = zipfile.ZipFile(ZIP)
        self.addCleanup(self.zip.close)

    def test_it_holds_the_programs_and_the_texts_whole(self):
        self.assertEqual(sorted(self.zip.namelist()), sorted(PROGRAMS + TEXTS))
        self.assertIsNone(self.zip.testzip())
        for name in PROGRAMS:
            self.assertEqual(self.zip.read(name)[:2], b"MZ", name)

    def test_the_texts_have_cr_lf_line_ends(self):
        for name in TEXTS:
            text = self.zip.read(name)
            self.assertTrue(text.endswith(b"\r\n"), name)
            self.assertNotIn(b"\n", text.replace(b"\r\n", b""), name)
            self.assertNotIn(b"\r", text.replace(b"\r\n", b""), name)
        self.assertEqual(self.zip.read("archset-nightly.cmd"),
                         source("nightly", "archset-nightly.cmd"))
        self.assertEqual(self.zip.read("COPYRIGHT.TXT"),
                         (source("doc", "debian", "copyright") +
                          source("doc", "windows-licences.txt")).replace(b"\n", b"\r\n"))

    def test_the_guide_numbers_the_program_s_source_files(self):
        text = self.zip.read("README.TXT").decode("ascii")
        self.assertNotIn("@FILE_NUMBERS@", text)
        rows = re.findall(r"^  ([0-9A-F]{4})  (\S+)\r$", text, re.M)
        paths = [path for _, path in rows]
        # The Windows program's own files, its entry point and host among
        # them, and no file of the POSIX host.
        for path in ("driver/archset.cc", "driver/jobs.cc", "platform/win_host.cc"):
            self.assertIn(path, paths)
        self.assertFalse([p for p in paths if p.startswith("platform/posix_")], paths)
        self.assertEqual(paths, sorted(set(paths), key=paths.index))
        self.assertEqual([n for n, _ in rows], sorted(n for n, _ in rows))
        for number, path in rows:
            self.assertTrue(os.path.isfile(os.path.join(SOURCE_DIR, path)), path)
            name = os.path.basename(path).encode()
            self.assertEqual(int(number, 16), binascii.crc_hqx(name, 0), path)


if __name__ == "__main__":
    unittest.main(argv=[__file__, "-v"])
