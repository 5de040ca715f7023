"""What the backup and restore benchmarks share: the scratch installation's
drives, archset's own files in it, the environment of a run and a quiet
way to run a program."""
import os
import shutil
import subprocess
import sys

ARCHIVES = [("BBSMSG.ZIP", "RG/MSGS"), ("BBSMAIN.ZIP", "RG"), ("BBSDATA.ZIP", "RG/DATA"),
            ("BBSMISC.ZIP", "RG/MISC"), ("BBSMENUS.ZIP", "RG/MENUS"),
            ("BBSPROT.ZIP", "RG/PROTOCOL")]
CONFIG = (b'"C:\\RG"\r\n"C:\\RG\\DATA"\r\n"C:\\RG\\MISC"\r\n"C:\\RG\\MENUS"\r\n'
          b'"C:\\RG\\PROTOCOL"\r\n"C:\\RG\\MSGS"\r\n"A"\r\n')


def default_build():
    """The build folder named on the command line, else ARCHSET_BINARY_DIR,
    else build/ of the checkout."""
    if len(sys.argv) > 1:
        return os.path.abspath(sys.argv[1])
    return os.path.abspath(os.environ.get("ARCHSET_BINARY_DIR") or os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build"))


def install_program(main_dir, archset):
    """archset and its configuration file in the board's main directory."""
    shutil.copy2(archset, os.path.join(main_dir, "archset"))
    with open(os.path.join(main_dir, "rgarch.cfg"), "wb") as f:
        f.write(CONFIG)


def spawn(argv, cwd, env, stdin=None, check=True):
    """Runs argv in a new session with no terminal, its output dropped;
    stdin names a file to read answers from. With check, a failed run ends
    the benchmark."""
    with open(stdin or os.devnull, "rb") as given:
        subprocess.run(argv, cwd=cwd, env=env, stdin=given, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, start_new_session=True, check=check)


class Drives:
    """The programs of a build and a scratch folder holding drive C: (the
    installation, made by the caller) and an empty drive A:."""

    def __init__(self, build, scratch, *tools):
        self.archset = os.path.join(build, "archset")
        self.doscmd = os.path.join(build, "doscmd")
        found = [shutil.which(tool) or "/usr/bin/" + tool for tool in tools]
        for program in [self.archset, self.doscmd] + found:
            if not os.path.exists(program):
                sys.exit(f"{program} is missing")
        self.tools = found
        self.scratch = scratch
        self.drive_c = os.path.join(scratch, "drive-c")
        self.drive_a = os.path.join(scratch, "drive-a")
        os.makedirs(self.drive_a)
        self.main_dir = os.path.join(self.drive_c, "RG")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "COMSPEC": self.doscmd,
                    "DOSDRIVE_A": self.drive_a, "DOSDRIVE_C": self.drive_c}

    def a(self, name):
        return os.path.join(self.drive_a, name)

    def source_files(self):
        """{archive: the sorted paths of the regular files it takes}."""
        found = {}
        for archive, folder in ARCHIVES:
            path = os.path.join(self.drive_c, folder)
            found[archive] = sorted(os.path.join(path, e.name) for e in os.scandir(path)
                                    if e.is_file(follow_symlinks=False))
        return found
