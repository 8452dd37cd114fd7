#!/usr/bin/env python3
"""The game as a player installs it: `cmake --install` into a temporary folder
(DESTDIR and a prefix), then the installed program started by its desktop
entry's Exec line from the PATH, in another folder, offscreen, with HOME and
XDG_DATA_HOME of the test's own. It must reach the title and keep settings,
MsgLog.txt and a screenshot named without a folder in the player's data folder,
read a Param.txt the player put there, and write nothing under the prefix; a
data folder that cannot be made is told in one line and the game plays on. The
desktop entry and the metainfo pass their validators.

    test_install.py BUILD_DIR
"""
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
PREFIX = "/opt/orvalis"
APP_ID = "org.orvalis.Orvalis"
TITLE = "SceneBase::Initialize() [title:"
LOADED = "設定ファイルの読み込みに成功 : "  # the log's line for settings read whole


def tree(root):
    """Every file and folder under root: its kind, size, mode and time."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            seen[os.path.relpath(path, root)] = (info.st_mode, info.st_size, info.st_mtime_ns)
    return seen


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="orv-install-")
        dest = os.path.join(cls.root, "dest")
        env = dict(os.environ, DESTDIR=dest)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        cls.prefix = dest + PREFIX
        cls.before = tree(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.run_dir = tempfile.mkdtemp(dir=self.root, prefix="run-")
        for name in ("home", "xdg", "elsewhere", "tmp"):
            os.mkdir(os.path.join(self.run_dir, name))

    def at(self, *parts):
        return os.path.join(self.run_dir, *parts)

    def start(self, *arguments, xdg=None, frames=40):
        """The installed game as its desktop entry starts it, from the PATH,
        in a folder of its own: (exit code, its terminal lines)."""
        exec_line = self.desktop_entry()["Exec"]
        command = [a for a in shlex.split(exec_line) if not a.startswith("%")]
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY")}
        env.update(PATH=os.path.join(self.prefix, "bin") + ":/usr/bin:/bin", HOME=self.at("home"),
                   TMPDIR=self.at("tmp"), SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null",
                   ASAN_OPTIONS="detect_leaks=0")
        if xdg is not None:
            env["XDG_DATA_HOME"] = xdg
        run = subprocess.run(command + [f"-quitafterframe:{frames}"] + list(arguments), cwd=self.at("elsewhere"),
                             env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=240)
        return run.returncode, (run.stdout + run.stderr).decode("utf-8", "replace").splitlines()

    def desktop_entry(self):
        entry = {}
        with open(os.path.join(self.prefix, "share/applications", APP_ID + ".desktop"), encoding="utf-8") as f:
            for line in f:
                if "=" in line and not line.startswith("#"):
                    key, value = line.rstrip("\n").split("=", 1)
                    entry[key] = value
        return entry

    def assertPrefixUnchanged(self):
        after = tree(self.prefix)
        changed = sorted(p for p in set(self.before) | set(after) if self.before.get(p) != after.get(p))
        self.assertEqual([], changed, "nothing under the prefix is written at run time")

    def test_the_game_plays_from_any_folder_and_keeps_the_players_files_in_their_data_folder(self):
        code, lines = self.start("-screenshot:shot.png", "-width:320", "-height:180", xdg=self.at("xdg"))
        self.assertEqual(0, code, "\n".join(lines))
        player = self.at("xdg", "orvalis")
        for name in ("settings", "MsgLog.txt", "shot.png"):
            self.assertTrue(os.path.isfile(os.path.join(player, name)), f"{name} in the player's folder")
        with open(os.path.join(player, "MsgLog.txt"), encoding="utf-8", errors="replace") as f:
            self.assertIn(TITLE, f.read(), "the title is reached")
        self.assertEqual((320, 180), png_size(os.path.join(player, "shot.png")))
        self.assertEqual(0o700, os.stat(player).st_mode & 0o777)
        self.assertEqual([], os.listdir(self.at("elsewhere")), "nothing in the folder it was started from")
        self.assertEqual([], os.listdir(self.at("home")), "XDG_DATA_HOME, not the home folder")
        self.assertPrefixUnchanged()

        # A second start finds the first one's settings and keeps them.
        with open(os.path.join(player, "settings"), "rb") as f:
            saved = f.read()
        os.mkdir(self.at("elsewhere", "shots"))
        code, lines = self.start("-screenshot:shots/second.png", "-width:320", "-height:180", xdg=self.at("xdg"))
        self.assertEqual(0, code, "\n".join(lines))
        self.assertFalse([l for l in lines if "settings" in l], "\n".join(lines))
        with open(os.path.join(player, "settings"), "rb") as f:
            self.assertEqual(saved, f.read())
        with open(os.path.join(player, "MsgLog.txt"), encoding="utf-8", errors="replace") as f:
            self.assertIn(LOADED + os.path.join(player, "settings"), f.read())
        # A path with a folder is taken from where the game was started.
        self.assertTrue(os.path.isfile(self.at("elsewhere", "shots", "second.png")))
        self.assertPrefixUnchanged()

    def test_without_xdg_data_home_the_files_go_to_the_home_folders_data_and_its_param_txt_is_read(self):
        player = self.at("home", ".local", "share", "orvalis")
        os.makedirs(player)
        with open(os.path.join(self.prefix, "share/orvalis/Param.txt"), encoding="utf-8") as f:
            param = f.read()
        for key in ("Client_Width", "Window_Width"):
            param = param.replace(f"GameSetting::{key} = 1280", f"GameSetting::{key} = 256")
        for key in ("Client_Height", "Window_Height"):
            param = param.replace(f"GameSetting::{key} = 720", f"GameSetting::{key} = 144")
        with open(os.path.join(player, "Param.txt"), "w", encoding="utf-8") as f:
            f.write(param)
        code, lines = self.start("-screenshot:shot.png", frames=3)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual(["MsgLog.txt", "Param.txt", "settings", "settings.lock", "shot.png"], sorted(os.listdir(player)))
        self.assertEqual((256, 144), png_size(os.path.join(player, "shot.png")), "the player's Param.txt was read")
        self.assertPrefixUnchanged()

    def test_a_data_folder_that_cannot_be_made_is_told_once_and_the_game_plays_without_saving(self):
        blocked = self.at("xdg", "file")
        with open(blocked, "w"):
            pass
        code, lines = self.start("-width:320", "-height:180", xdg=blocked, frames=3)
        self.assertEqual(0, code, "\n".join(lines))
        ours = [l for l in lines if l.startswith("orvalis: ")]
        self.assertEqual(1, len(ours), "\n".join(lines))
        self.assertIn(f"{blocked}/orvalis: cannot be made or written: Not a directory", ours[0])
        self.assertIn("the game plays without saving", ours[0])
        self.assertEqual([], os.listdir(self.at("tmp")), "what the run kept for itself is gone")
        self.assertEqual([], os.listdir(self.at("elsewhere")))
        self.assertPrefixUnchanged()

    def test_the_desktop_entry_and_the_metainfo_pass_their_validators(self):
        share = os.path.join(self.prefix, "share")
        for command in (["desktop-file-validate", os.path.join(share, "applications", APP_ID + ".desktop")],
                        ["appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo",
                                                                               APP_ID + ".metainfo.xml")]):
            run = subprocess.run(command, capture_output=True, text=True)
            self.assertEqual(0, run.returncode, run.stdout + run.stderr)
            self.assertNotIn("error", (run.stdout + run.stderr).lower())
        for size in (16, 24, 32, 48, 64, 128, 256):
            icon = os.path.join(share, "icons/hicolor", f"{size}x{size}", "apps/orvalis.png")
            self.assertEqual((size, size), png_size(icon))
        self.assertTrue(os.path.isfile(os.path.join(share, "man/man6/orvalis.6.gz")))
        self.assertEqual("orvalis", self.desktop_entry()["Icon"])


if __name__ == "__main__":
    if not BUILD:
        sys.exit("usage: test_install.py BUILD_DIR")
    unittest.main(verbosity=2)
