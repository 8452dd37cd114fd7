#!/usr/bin/env python3
"""tools/build-progress.sh, the filter ./run.sh shows its build through: fed a
build's output (configure lines, ninja starting again after CMake ran, the
steps, other programs' lines, a last line without its newline), it keeps every
byte in the log after what the log held, and shows the count of steps on one
line rewritten in place on a terminal, or a line at each tenth of the build
elsewhere.
"""
import os
import pty
import subprocess
import tempfile
import tty
import unittest

FILTER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools",
                      "build-progress.sh")
LABEL = "run: building"
BUILD = b"".join((
    b"build: configuring build\n",
    b"-- The C compiler identification is GNU 12.2.0\n",
    b"-- Configuring done\n",
    b"build: building build\n",
    b"[0/2] Re-checking globbed directories...\n",
    b"[1/1] Re-running CMake...\n",
    b"-- Generating done\n",
    *(b"[%d/20] Building CXX object unity_%d.o\n" % (n, n) for n in range(1, 21)),
    b"assetpack: \xff a name of no known encoding\r, and a carriage return\n",
    b"ninja: build stopped: interrupted by user.",
))


def run_filter(log, stdout):
    run = subprocess.run(["bash", FILTER, log, LABEL], input=BUILD, stdout=stdout, stderr=subprocess.PIPE,
                         timeout=60)
    return run.returncode, run.stderr


class BuildProgress(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.log = os.path.join(folder.name, "run-build.log")
        with open(self.log, "wb") as f:
            f.write(b"install-deps: every package is already installed\n")

    def assert_log_kept_everything(self):
        with open(self.log, "rb") as f:
            self.assertEqual(b"install-deps: every package is already installed\n" + BUILD, f.read())

    def test_elsewhere_a_line_at_each_tenth(self):
        with tempfile.TemporaryFile() as out:
            self.assertEqual((0, b""), run_filter(self.log, out))
            out.seek(0)
            shown = out.read().decode()
        # 20 steps: the first, then one line for every second step.
        self.assertEqual([f"{LABEL}: configuring", f"{LABEL}: 1 of 1 steps (100%)", f"{LABEL}: 1 of 20 steps (5%)"]
                         + [f"{LABEL}: {n} of 20 steps ({n * 5}%)" for n in range(2, 21, 2)],
                         shown.split("\n")[:-1])
        self.assertTrue(shown.endswith("\n"))
        self.assert_log_kept_everything()

    def test_on_a_terminal_one_line_rewritten_in_place(self):
        master, slave = pty.openpty()
        tty.setraw(slave)  # the bytes as written, no newline translation
        try:
            status = run_filter(self.log, slave)
        finally:
            os.close(slave)
        shown = b""
        try:
            while chunk := os.read(master, 65536):
                shown += chunk
        except OSError:  # the terminal's other end is closed: all is read
            pass
        os.close(master)
        self.assertEqual((0, b""), status)
        shown = shown.decode()
        self.assertTrue(shown.startswith("\r") and shown.endswith("\n"), repr(shown))
        self.assertEqual(1, shown.count("\n"), repr(shown))
        # What the line reads after each rewrite: every longer text before it
        # is covered.
        screen = ""
        seen = []
        for text in shown[1:-1].split("\r"):
            screen = text + screen[len(text):]
            seen.append(screen.rstrip(" "))
        self.assertEqual([f"{LABEL}: configuring", f"{LABEL}: 1 of 1 steps (100%)"]
                         + [f"{LABEL}: {n} of 20 steps ({n * 5}%)" for n in range(1, 21)], seen)
        self.assert_log_kept_everything()


if __name__ == "__main__":
    unittest.main()
