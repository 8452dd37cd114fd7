#!/usr/bin/env python3
"""The game as a player installs it: `cmake --install --strip` into a temporary
folder (DESTDIR and a prefix), then the installed program started by its
desktop entry's Exec line from the PATH, in another folder, offscreen, with
HOME and XDG_DATA_HOME of the test's own. It must reach the title and keep
settings, MsgLog.txt and a screenshot named without a folder in the player's
data folder, read a Param.txt the player put there, and write nothing under
the prefix; a data folder that cannot be made is told in one line and the game
plays on. The installed data share no folder with a player's files, even when
the prefix's share/ is the player's data home, and a second install keeps the
player's files; what an earlier install left in the player's folder (data/,
data2/, a default Param.txt) is named in one line and that Param.txt is not
read in place of the installed one; each data file is installed once (a plain file the game reads
from its scrambled copy is left out), and a stage starts from what is
installed, played in an Xvfb server of the test's own by xdotool's keys.
--help and --version answer without starting the game; the README is
installed with what it links to, the manual page names every switch, the
icons are whole, and the desktop entry and the metainfo pass their validators.

    test_install.py BUILD_DIR
"""
import gzip
import os
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
PREFIX = "/opt/orvalis"
DATA = "share/games/orvalis"
APP_ID = "org.orvalis.Orvalis"
VERSION = "1.03"
SWITCHES = ("-windowed", "-fullscreen", "-width:", "-height:", "-quitafterframe:", "-screenshot:", "--help",
            "--version")
TITLE = "SceneBase::Initialize() [title:"
LOADED = "設定ファイルの読み込みに成功 : "  # the log's line for settings read whole
STAGE_STARTED = "SceneBase::AddScene() ([action:"  # the stage scene made, its files read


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


def png_alpha(path):
    """The alpha of each pixel of an 8-bit RGBA PNG, row by row."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a, b = line[x - 4] if x >= 4 else 0, prev[x]
            c = prev[x - 4] if x >= 4 else 0
            p = a + b - c
            predictor = (0, a, b, (a + b) // 2,
                         a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c)
            line[x] = (line[x] + predictor[kind]) & 0xFF
        rows.append(line[3::4])
        prev = line
    return rows


def has_symbol_table(path):
    """Whether an ELF64 file keeps its symbol table (.symtab), as an unstripped one does."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:5] == b"\x7fELF\x02", f"{path} is no 64-bit ELF file"
    offset, = struct.unpack_from("<Q", data, 0x28)
    size, count = struct.unpack_from("<HH", data, 0x3A)
    return any(struct.unpack_from("<I", data, offset + i * size + 4)[0] == 2 for i in range(count))


def scrambled_name(path):
    """The game's name in data2/ for the scrambled copy of data/<path>."""
    folder, name = os.path.split(path)
    return os.path.join(folder, name[:name.rindex(".") + 1] + "code" if "." in name else name + "code")


def param_sized(param, width, height):
    """A Param.txt's bytes with its window and back buffer made width x height."""
    text = param.decode("utf-8")
    for key, old, new in (("Width", 1280, width), ("Height", 720, height)):
        for kind in ("Client", "Window"):
            line = f"GameSetting::{kind}_{key} = "
            assert line + str(old) in text, f"{line}{old} in Param.txt"
            text = text.replace(line + str(old), line + str(new))
    return text.encode("utf-8")


def files_under(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names}


def install(root, prefix=PREFIX):
    """`cmake --install --strip` of the build under DESTDIR root: the prefix's real folder."""
    env = dict(os.environ, DESTDIR=root)
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, "--strip"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return root + prefix


class XServer:
    """An Xvfb server on a display it chooses itself: `with XServer(folder) as display`."""

    def __init__(self, folder):
        self.folder = folder

    def __enter__(self):
        for program in ("Xvfb", "xdotool"):
            if not shutil.which(program):
                raise AssertionError(f"{program} is missing (tools/install-deps.sh installs it)")
        read_end, write_end = os.pipe()
        try:
            with open(os.path.join(self.folder, "xvfb.err"), "wb") as err:
                self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                                                "-nolisten", "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=err)
        finally:
            os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n") and select.select([pipe], [], [], 30)[0]:
                chunk = pipe.read(16)
                if not chunk:
                    break
                number += chunk
        if not number.endswith(b"\n"):
            self.__exit__()
            raise AssertionError("Xvfb named no display")
        return ":" + number.decode().strip()

    def __exit__(self, *unused):
        self.server.terminate()
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


class Keys:
    """The game's window in an X server, and key presses into it, told apart by its log."""

    def __init__(self, display, game, log):
        self.env, self.game, self.log = dict(os.environ, DISPLAY=display), game, log

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True, timeout=30)

    def logged(self, marker):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return marker in f.read()
        except OSError:
            return False

    def waiting(self, what, timeout):
        """Yields until the timeout, failing then or when the game has ended."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.game.poll() is not None:
                raise AssertionError(f"the game ended with {self.game.returncode} while waiting for {what}")
            yield
        raise AssertionError(f"{what} did not come within {timeout} s")

    def focus(self):
        for _ in self.waiting("the game's window", 240):
            found = self.xdotool("search", "--onlyvisible", "--pid", str(self.game.pid)).stdout.split()
            if found:
                # No window manager gives the focus: the test does, as a click would.
                self.xdotool("windowfocus", "--sync", found[0])
                return
            time.sleep(0.2)

    def press_until(self, key, marker, timeout=240):
        """Presses the key, held across frames, until the log shows the marker."""
        for _ in self.waiting(marker, timeout):
            if self.logged(marker):
                return
            self.xdotool("keydown", key)
            time.sleep(0.15)
            self.xdotool("keyup", key)
            time.sleep(0.35)

    def wait_for(self, marker, timeout=120):
        for _ in self.waiting(marker, timeout):
            if self.logged(marker):
                return
            time.sleep(0.2)


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="orv-install-")
        cls.prefix = install(os.path.join(cls.root, "dest"))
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

    def command(self, xdg=None, prefix=None):
        """How the desktop entry starts the installed game, from the PATH: (arguments, environment)."""
        exec_line = self.desktop_entry()["Exec"]
        command = [a for a in shlex.split(exec_line) if not a.startswith("%")]
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY")}
        env.update(PATH=os.path.join(prefix or self.prefix, "bin") + ":/usr/bin:/bin", HOME=self.at("home"),
                   TMPDIR=self.at("tmp"), SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null",
                   ASAN_OPTIONS="detect_leaks=0")
        if xdg is not None:
            env["XDG_DATA_HOME"] = xdg
        return command, env

    def start(self, *arguments, xdg=None, frames=40, prefix=None):
        """The installed game in a folder of its own: (exit code, its terminal lines)."""
        command, env = self.command(xdg, prefix)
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
        with open(os.path.join(self.prefix, DATA, "Param.txt"), encoding="utf-8") as f:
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

    def test_a_prefix_whose_share_folder_is_the_players_data_home_keeps_the_players_files_apart(self):
        # As `cmake --install build --prefix ~/.local` with the default XDG_DATA_HOME, ~/.local/share.
        prefix = install(self.at("own"))
        xdg = os.path.join(prefix, "share")
        player = os.path.join(xdg, "orvalis")
        code, lines = self.start("-screenshot:shot.png", "-width:320", "-height:180", xdg=xdg, prefix=prefix, frames=3)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual(["MsgLog.txt", "settings", "settings.lock", "shot.png"], sorted(os.listdir(player)),
                         "only the player's own files in the player's folder")
        # The player's edited Param.txt, and every file there, outlive an install over the first.
        with open(os.path.join(prefix, DATA, "Param.txt"), encoding="utf-8") as f:
            param = f.read().replace("FramePerSecond_Max = 60", "FramePerSecond_Max = 50")
        self.assertIn("= 50", param)
        with open(os.path.join(player, "Param.txt"), "w", encoding="utf-8") as f:
            f.write(param)
        kept = tree(player)
        install(self.at("own"))
        self.assertEqual(kept, tree(player))

    def test_an_earlier_installs_files_in_the_players_folder_are_named_once_and_its_default_param_txt_is_not_read(
            self):
        # The install as the test's others see it, its files linked, with an installed Param.txt of its own
        # unlike every shipped one: which Param.txt was read shows in the screenshot's size. The linked
        # Param.txt is unlinked first, so the watched install is not written.
        prefix = self.at("linked")
        shutil.copytree(self.prefix, prefix, symlinks=True, copy_function=os.link)
        with open(os.path.join(self.prefix, DATA, "Param.txt"), "rb") as f:
            default = f.read()
        installed = os.path.join(prefix, DATA, "Param.txt")
        os.unlink(installed)
        with open(installed, "wb") as f:
            f.write(param_sized(default, 256, 144))
        # What an install before the data moved to share/games left under the prefix ~/.local:
        # the data (a part of it stands for the whole) and the default Param.txt, in the player's folder.
        player = self.at("xdg", "orvalis")
        for folder, part in (("data", "fx"), ("data2", "model")):
            os.makedirs(os.path.join(player, folder, part))
            shutil.copy(os.path.join(self.prefix, DATA, "Param.txt"), os.path.join(player, folder, part, "kept"))
        with open(os.path.join(player, "Param.txt"), "wb") as f:
            f.write(default)
        told = ("orvalis: an earlier install left {} in the player's folder: the game does not read them, and they can "
                "be removed (see Installing in the README)")

        code, lines = self.start("-screenshot:shot.png", xdg=self.at("xdg"), prefix=prefix, frames=3)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual([told.format(f"{player}/data, {player}/data2 and {player}/Param.txt (an unchanged default)")],
                         [l for l in lines if l.startswith("orvalis: ")], "\n".join(lines))
        self.assertEqual((256, 144), png_size(os.path.join(player, "shot.png")), "the installed Param.txt was read")
        with open(os.path.join(player, "Param.txt"), "rb") as f:
            self.assertEqual(default, f.read(), "nothing is removed")
        self.assertTrue(os.path.isfile(os.path.join(player, "data2", "model", "kept")))

        # A Param.txt the player changed is theirs, and read.
        with open(os.path.join(player, "Param.txt"), "wb") as f:
            f.write(param_sized(default, 320, 180))
        code, lines = self.start("-screenshot:shot.png", xdg=self.at("xdg"), prefix=prefix, frames=3)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual([told.format(f"{player}/data and {player}/data2")],
                         [l for l in lines if l.startswith("orvalis: ")], "\n".join(lines))
        self.assertEqual((320, 180), png_size(os.path.join(player, "shot.png")), "the player's Param.txt was read")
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
        entry = self.desktop_entry()
        self.assertEqual("orvalis", entry["Icon"])
        self.assertEqual("orvalis", entry["StartupWMClass"], "the window's class ties it to the entry")

    def test_every_icon_is_whole(self):
        # The emblem is round: cut off at one side, that side's edge is more opaque than the other's.
        for size in (16, 24, 32, 48, 64, 128, 256):
            with self.subTest(size=size):
                icon = os.path.join(self.prefix, "share/icons/hicolor", f"{size}x{size}", "apps/orvalis.png")
                self.assertEqual((size, size), png_size(icon))
                alpha = png_alpha(icon)
                edges = {"left": sum(row[0] for row in alpha), "right": sum(row[-1] for row in alpha),
                         "top": sum(alpha[0]), "bottom": sum(alpha[-1])}
                for first, second in (("left", "right"), ("top", "bottom")):
                    self.assertLessEqual(abs(edges[first] - edges[second]), max(edges.values()) // 8 + 16, edges)

    def test_the_manual_page_and_help_name_every_switch_and_the_readme_is_installed_whole(self):
        with gzip.open(os.path.join(self.prefix, "share/man/man6/orvalis.6.gz"), "rt", encoding="utf-8") as f:
            page = re.sub(r"\\f[BIRP]|\\c\n|\\&", "", f.read()).replace("\\-", "-")
        for switch in SWITCHES:
            self.assertIn(switch, page)
        for asked, shown in (("--help", SWITCHES), ("--version", (f"orvalis {VERSION}",))):
            with self.subTest(switch=asked):
                command, env = self.command(xdg=self.at("xdg"))
                run = subprocess.run(command + [asked], cwd=self.at("elsewhere"), env=env, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=20)
                self.assertEqual(0, run.returncode, run.stdout + run.stderr)
                for text in shown:
                    self.assertIn(text, run.stdout)
                if asked == "--version":
                    self.assertEqual(f"orvalis {VERSION}\n", run.stdout)
                self.assertEqual([], os.listdir(self.at("xdg")), "the game was not started")
        # Each page installed with the pictures and pages it links to, where its links lead.
        docs = os.path.join(self.prefix, "share/doc/orvalis")
        pages = [p for p in files_under(docs) if p.endswith(".md")]
        self.assertIn("README.md", pages)
        for page in pages:
            with open(os.path.join(docs, page), encoding="utf-8") as f:
                targets = re.findall(r"\]\(([^)#\s]+)", f.read())
            for target in targets:
                if "://" not in target:
                    self.assertTrue(os.path.isfile(os.path.join(docs, os.path.dirname(page), target)),
                                    f"{page} links to {target}")

    def test_the_programs_are_stripped_and_each_data_file_is_installed_once(self):
        for program in ("bin/orvalis", "libexec/orvalis/orvalis-game"):
            self.assertFalse(has_symbol_table(os.path.join(self.prefix, program)), program)
        built = os.path.join(BUILD, "game")
        data, scrambled = (files_under(os.path.join(self.prefix, DATA, folder)) for folder in ("data", "data2"))
        left_out = files_under(os.path.join(built, "data")) - {".assetpack-stamp"} - data
        self.assertEqual(files_under(os.path.join(built, "data2")) - {".assetpack-stamp"}, scrambled)
        self.assertTrue(left_out, "the plain files with scrambled copies are left out")
        self.assertEqual(set(), {p for p in left_out if scrambled_name(p) not in scrambled},
                         "left out without a scrambled copy")
        self.assertEqual(set(), {p for p in data if scrambled_name(p) in scrambled}, "installed twice")

    def test_a_stage_starts_from_the_installed_data(self):
        """A new game into stage 1 by the README's keys, in an X server of the test's own: every
        file a stage reads is installed (the title alone reads only what start-up loads)."""
        xdg = self.at("xdg")
        log = os.path.join(xdg, "orvalis", "MsgLog.txt")
        with XServer(self.at("tmp")) as display:
            command, env = self.command(xdg=xdg)
            env.update(DISPLAY=display, SDL_VIDEODRIVER="x11")
            with open(self.at("game.out"), "wb") as out:
                game = subprocess.Popen(command + ["-windowed", "-width:320", "-height:180"], cwd=self.at("elsewhere"),
                                        env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            try:
                keys = Keys(display, game, log)
                keys.focus()
                # Return skips the title's opening and chooses "start"; Left confirms each page of
                # the character select (the pilot, the equipment, the engine output).
                keys.press_until("Return", "SceneBase::Initialize() [charaselect:")
                keys.press_until("Left", "SceneBase::Initialize() [action:")
                keys.wait_for(STAGE_STARTED)
                game.send_signal(signal.SIGTERM)
                code = game.wait(60)
            finally:
                if game.poll() is None:
                    game.kill()
                    game.wait()
        with open(self.at("game.out"), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        with open(log, encoding="utf-8", errors="replace") as f:
            logged = f.read().splitlines()
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual([], [l for l in lines if l.startswith("orvalis: ")], "no failure told on the terminal")
        # A fresh player's folder has no settings yet: the one warning a first start gives.
        troubles = [l for l in logged if l.startswith(("[error]", "[warning]")) and "settings" not in l]
        self.assertEqual([], troubles, "no file missing or read in its place")
        self.assertIn(STAGE_STARTED, "\n".join(logged))
        self.assertPrefixUnchanged()


if __name__ == "__main__":
    if not BUILD:
        sys.exit("usage: test_install.py BUILD_DIR")
    unittest.main(verbosity=2)
