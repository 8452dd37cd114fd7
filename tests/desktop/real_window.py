#!/usr/bin/env python3
"""The whole game in a real X window, played through real key presses.

First starts the game without SDL_VIDEODRIVER on a display nobody serves, and
with no display at all: each run ends with 1 and one line naming the display,
never playing unseen on SDL's offscreen driver. Then starts an Xvfb server of
its own on a free display, runs the game there with SDL's X11 driver, checks
that the desktop knows its window (class orvalis and the game's icon), and
plays the path every desktop player takes: the title
menu by its keys (three Downs from the first frame it shows to the option
screen and back, three Ups to start), the character select's Left into stage
1, Escape for the pause menu, then the window's close request. Checks that
every press of the menu keys was taken (each is held and released across
frames the game presented), the window's client size and that it lies on the
screen, that the window, 16:10, shows the 16:9 picture between black bars,
that stage 1 was reached, that the saved screenshot holds a drawn frame and
that the game ended with 0 through its normal shutdown.

Usage: real_window.py GAME_DIR   (the folder with orvalis, Param.txt, data/)
Exits 0 when every check holds, 1 otherwise; a missing Xvfb is a failure.
"""
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SCREEN = (1280, 720)
# Not 16:9: the picture keeps its shape, the largest centred 16:9 rectangle
# (960 x 540), with 30 black rows above and below.
CLIENT = (960, 600)
PICTURE_TOP, PICTURE_BOTTOM = 30, 570
START_TIMEOUT = 240.0   # the game loads every asset before its first title frame
STEP_TIMEOUT = 90.0     # one scene change, pressing the key again meanwhile
QUIT_TIMEOUT = 60.0
NO_DISPLAY_TIMEOUT = 120.0  # a game that fell back to an offscreen window would play on


class Failure(Exception):
    pass


def say(text):
    print(f"real-window: {text}", flush=True)


class Run:
    def __init__(self, game_dir):
        self.game_dir = os.path.abspath(game_dir)
        self.work = tempfile.mkdtemp(prefix="orv-window-")
        self.xvfb = None
        self.game = None
        self.env = None
        self.window = None

    # -- processes -------------------------------------------------------

    def start_xvfb(self):
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            raise Failure("Xvfb or xdotool is missing (tools/install-deps.sh installs them)")
        read_end, write_end = os.pipe()
        try:
            # -displayfd: the server picks a free display and writes its number.
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                 "-nolisten", "tcp"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.work, "xvfb.err"), "wb"))
        except OSError as error:
            raise Failure(f"Xvfb could not start: {error}")
        finally:
            os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30.0
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                os.close(read_end)
                raise Failure("Xvfb could not start: it named no display in 30 s" + self.tail("xvfb.err"))
            chunk = os.read(read_end, 16)
            if not chunk:
                os.close(read_end)
                raise Failure("Xvfb could not start" + self.tail("xvfb.err"))
            number += chunk
        os.close(read_end)
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "XAUTHORITY")}
        self.env["DISPLAY"] = ":" + number.decode().strip()
        say(f"Xvfb (pid {self.xvfb.pid}) serves display {self.env['DISPLAY']}")

    def lay_folder(self, folder):
        """A game folder of its own: the settings and log written there never touch the player's."""
        for name in ("orvalis", "Param.txt", "data", "data2"):
            if not os.path.exists(os.path.join(self.game_dir, name)):
                raise Failure(f"{self.game_dir} has no {name}: build the game first")
        os.makedirs(folder, exist_ok=True)
        for name in ("data", "data2"):
            os.symlink(os.path.join(self.game_dir, name), os.path.join(folder, name))
        shutil.copy(os.path.join(self.game_dir, "Param.txt"), folder)

    def check_no_display(self):
        """Unless SDL_VIDEODRIVER asks for the offscreen driver, a display that does
        not answer, or none at all, is one line naming it, and the game ends with 1."""
        cases = [("a display nobody serves", f":{free_display()}")]
        # Without a display named, a console's display would be taken where there is one.
        if not os.path.exists("/dev/dri"):
            cases.append(("no display", None))
        for what, display in cases:
            folder = os.path.join(self.work, what.replace(" ", "-"))
            self.lay_folder(folder)
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER")}
            env["ALSOFT_DRIVERS"] = "null"
            if display:
                env["DISPLAY"] = display
            try:
                done = subprocess.run([os.path.join(self.game_dir, "orvalis"), "-windowed"], cwd=folder, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=NO_DISPLAY_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Failure(f"with {what} the game still ran after {NO_DISPLAY_TIMEOUT:.0f} s: it plays unseen")
            lines = done.stderr.decode("utf-8", "replace").splitlines()
            told = (f"orvalis: window: cannot open display {display}: " if display
                    else "orvalis: window: no display to open: ")
            if done.returncode != 1 or len(lines) != 1 or not lines[0].startswith(told):
                raise Failure(f"with {what} the game ended with {done.returncode} and told "
                              f"{lines!r}, not one line starting {told!r}")
            say(f"{what}: {lines[0]}")

    def start_game(self):
        self.lay_folder(self.work)
        env = dict(self.env)
        env["SDL_VIDEODRIVER"] = "x11"
        # No sound card on a test machine: OpenAL's null device, so no error box waits for a click.
        env["ALSOFT_DRIVERS"] = "null"
        args = [os.path.join(self.game_dir, "orvalis"), "-windowed", f"-width:{CLIENT[0]}",
                f"-height:{CLIENT[1]}", "-screenshot:shot.png"]
        self.game = subprocess.Popen(args, cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                     stdout=open(os.path.join(self.work, "game.out"), "wb"),
                                     stderr=open(os.path.join(self.work, "game.err"), "wb"))
        say(f"game (pid {self.game.pid}) started in {self.work}")

    def stop(self):
        for process in (self.game, self.xvfb):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    # -- looking and typing ----------------------------------------------

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30)
        return done.returncode, done.stdout

    def tail(self, name, lines=15):
        try:
            with open(os.path.join(self.work, name), "rb") as f:
                text = f.read().decode("utf-8", "replace").splitlines()
        except OSError:
            return ""
        return f"\n--- last lines of {name} ---\n" + "\n".join(text[-lines:]) if text else ""

    def log_count(self, marker):
        try:
            with open(os.path.join(self.work, "MsgLog.txt"), "rb") as f:
                return f.read().decode("utf-8", "replace").count(marker)
        except OSError:
            return 0

    def check_running(self, doing):
        if self.game.poll() is not None:
            raise Failure(f"the game ended with {self.game.returncode} while {doing}"
                          + self.tail("game.err") + self.tail("MsgLog.txt"))

    def press(self, key):
        # Held across several frames: the game reads key state once a frame.
        self.xdotool("keydown", key)
        time.sleep(0.25)
        self.xdotool("keyup", key)

    def wait_for_scene(self, scene, count, key=None, timeout=STEP_TIMEOUT):
        """Waits until MsgLog.txt has logged `scene` starting `count` times,
        pressing `key` now and then meanwhile."""
        marker = f"SceneBase::Initialize() [{scene}:"
        deadline = time.monotonic() + timeout
        while self.log_count(marker) < count:
            self.check_running(f"waiting for the scene {scene}")
            if time.monotonic() > deadline:
                raise Failure(f"the scene {scene} did not start within {timeout:.0f} s" + self.tail("MsgLog.txt"))
            if key:
                self.press(key)
            time.sleep(1.0)
        say(f"scene {scene} started")

    def wait_for_log(self, marker, what, timeout=STEP_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.log_count(marker):
            self.check_running(f"waiting for {what}")
            if time.monotonic() > deadline:
                raise Failure(f"{what} did not happen within {timeout:.0f} s" + self.tail("MsgLog.txt"))
            time.sleep(0.2)

    def picture(self):
        """Samples of the 16:9 picture of the window as it stands."""
        rows = window_image(self.env["DISPLAY"], int(self.window), *CLIENT)
        return [rows[y][x:x + 3] for y in range(PICTURE_TOP, PICTURE_BOTTOM, 8) for x in range(0, CLIENT[0] * 3, 24)]

    def wait_frames(self, count, timeout=STEP_TIMEOUT):
        """Waits until the window has shown `count` new pictures. The title animates
        every frame, and a frame samples the keys before it presents, so the second
        new picture comes from a frame that sampled them after this call began."""
        deadline = time.monotonic() + timeout
        last, seen = self.picture(), 0
        while seen < count:
            self.check_running("waiting for frames")
            if time.monotonic() > deadline:
                raise Failure(f"the window showed {seen} new pictures in {timeout:.0f} s, not {count}")
            now = self.picture()
            if now != last:
                seen, last = seen + 1, now
            time.sleep(0.02)

    def wait_for_menu(self, timeout=START_TIMEOUT):
        """Waits for the first picture of the title menu: the intro ends in a white flash
        that covers the whole picture, and the frame that takes it away opens the menu."""
        deadline = time.monotonic() + timeout
        flashed = False
        while True:
            self.check_running("waiting for the title menu")
            if time.monotonic() > deadline:
                raise Failure("the title's intro did not end in a flash and its menu" + self.tail("MsgLog.txt"))
            samples = self.picture()
            uniform = len(set(samples)) == 1
            if uniform and min(samples[0]) > 128:
                flashed = True
            elif flashed and not uniform:
                say("title menu shown")
                return
            time.sleep(0.02)

    def choose(self, keys, scene, wrong):
        """Presses the keys one by one, each held and released across presented frames,
        then waits for `scene` (if any) to start, naming a `wrong` one that starts instead."""
        for key in keys:
            self.xdotool("keydown", key)
            self.wait_frames(2)
            self.xdotool("keyup", key)
            # One more than needed: the release must be sampled before the next press.
            self.wait_frames(3)
        if not scene:
            return
        deadline = time.monotonic() + STEP_TIMEOUT
        while not self.log_count(f"SceneBase::Initialize() [{scene}:"):
            self.check_running(f"waiting for the scene {scene}")
            for other in wrong:
                if self.log_count(f"SceneBase::Initialize() [{other}:"):
                    raise Failure(f"{' '.join(keys)} on the title menu started {other}, not {scene}: a press was lost")
            if time.monotonic() > deadline:
                raise Failure(f"the scene {scene} did not start within {STEP_TIMEOUT:.0f} s of "
                              f"{' '.join(keys)}" + self.tail("MsgLog.txt"))
            time.sleep(0.2)
        say(f"scene {scene} started by {' '.join(keys)}")

    def find_window(self):
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            self.check_running("waiting for its window")
            code, out = self.xdotool("search", "--onlyvisible", "--pid", str(self.game.pid))
            if code == 0 and out.split():
                self.window = out.split()[0]
                break
            if time.monotonic() > deadline:
                raise Failure("no window of the game appeared" + self.tail("game.err"))
            time.sleep(0.5)
        _, out = self.xdotool("getwindowgeometry", "--shell", self.window)
        geometry = dict(line.split("=", 1) for line in out.split() if "=" in line)
        size = (int(geometry.get("WIDTH", -1)), int(geometry.get("HEIGHT", -1)))
        place = (int(geometry.get("X", -1)), int(geometry.get("Y", -1)))
        say(f"window {self.window}: {size[0]}x{size[1]} at {place[0]},{place[1]}")
        if size != CLIENT:
            raise Failure(f"the window's client is {size[0]}x{size[1]}, asked for {CLIENT[0]}x{CLIENT[1]}")
        self.check_desktop_names()
        if not (0 <= place[0] <= SCREEN[0] - size[0] and 0 <= place[1] <= SCREEN[1] - size[1]):
            raise Failure(f"the window at {place[0]},{place[1]} reaches past the {SCREEN[0]}x{SCREEN[1]} screen")
        # No window manager gives the focus: the test does, as a click would.
        self.xdotool("windowfocus", "--sync", self.window)

    def check_desktop_names(self):
        """What a dock or task bar reads to match the window to the desktop entry and
        show it: the class (both its strings) and the icon the window carries."""
        display, window = self.env["DISPLAY"], int(self.window)
        _, names = window_property(display, window, "WM_CLASS")
        if names.split(b"\0")[:2] != [b"orvalis", b"orvalis"]:
            raise Failure(f"the window's WM_CLASS is {names!r}, not orvalis, orvalis")
        unit, icon = window_property(display, window, "_NET_WM_ICON")
        if unit != 32 or len(icon) < 8:
            raise Failure("the window carries no icon (_NET_WM_ICON)")
        width, height = struct.unpack("<II", icon[:8])
        pixels = struct.unpack(f"<{len(icon) // 4 - 2}I", icon[8:])
        if width * height != len(pixels) or width < 16 or len(set(pixels)) < 16:
            raise Failure(f"the window's icon is not the game's: {width}x{height}, "
                          f"{len(pixels)} pixels of {len(set(pixels))} colours")
        say(f"window class orvalis, icon {width}x{height}")

    # -- the play --------------------------------------------------------

    def play(self):
        self.check_no_display()
        self.start_xvfb()
        self.start_game()
        self.find_window()
        self.wait_for_scene("title", 1, timeout=START_TIMEOUT)
        self.wait_for_menu()
        # From the frame the menu first shows, each press moves the cursor one item:
        # start, stage select, score, option.
        self.choose(["Down", "Down", "Down", "Return"], "option", ("stagescore", "stageselect", "charaselect"))
        # The option screen's last row is one Up away; leaving it gives the menu back
        # with its cursor where it was.
        self.choose(["Up", "Return"], None, ())
        self.wait_for_log("SceneBase::SubScene() ([option:", "the option screen to close")
        self.choose(["Up", "Up", "Up", "Return"], "charaselect", ("stageselect", "stagescore"))
        time.sleep(3.0)
        self.check_window_picture()
        self.wait_for_scene("action", 1, key="Left")
        time.sleep(2.0)
        # In play Escape opens the pause menu instead of ending the game.
        self.press("Escape")
        time.sleep(3.0)
        self.check_running("the pause menu was open")
        # Closed as a window manager's close button does: the normal shutdown follows.
        close_window(self.env["DISPLAY"], int(self.window))
        try:
            code = self.game.wait(QUIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game did not end within {QUIT_TIMEOUT:.0f} s of closing its window")
        if code != 0:
            raise Failure(f"the game ended with {code}" + self.tail("game.err") + self.tail("MsgLog.txt"))
        say("the game ended with 0")
        self.check_screenshot(os.path.join(self.work, "shot.png"))

    def check_window_picture(self):
        """What the X server holds for the window: black bars above and below the picture,
        a drawn picture between them, nothing stretched over the bars."""
        width, height = CLIENT
        rows = window_image(self.env["DISPLAY"], int(self.window), width, height)
        bars = [y for y in list(range(PICTURE_TOP)) + list(range(PICTURE_BOTTOM, height))
                if max(rows[y]) > 8]
        if bars:
            raise Failure(f"the window's rows {bars[0]}..{bars[-1]} are not black: the picture is not "
                          f"kept in its 16:9 rectangle (rows {PICTURE_TOP}..{PICTURE_BOTTOM - 1})")
        colours = {rows[y][x:x + 3] for y in range(PICTURE_TOP, PICTURE_BOTTOM, 4) for x in range(0, width * 3, 12)}
        edges = [max(rows[PICTURE_TOP]), max(rows[PICTURE_BOTTOM - 1])]
        say(f"window picture: {len(colours)} colours between black bars")
        if len(colours) < 64 or min(edges) <= 8:
            raise Failure("the window does not show a drawn picture from edge to edge of its 16:9 rectangle")

    def check_screenshot(self, path):
        if not os.path.exists(path):
            raise Failure("the game saved no screenshot" + self.tail("game.err"))
        width, height, pixels = read_png(path)
        if (width, height) != CLIENT:
            raise Failure(f"the screenshot is {width}x{height}, not {CLIENT[0]}x{CLIENT[1]}")
        colours = set()
        lit = 0
        for y in range(0, height, 4):
            row = pixels[y]
            for x in range(0, width * 3, 12):
                rgb = row[x:x + 3]
                colours.add(rgb)
                lit += max(rgb) > 24
        samples = (height // 4 + 1) * (width // 4)
        say(f"screenshot: {len(colours)} colours, {100 * lit // samples} % lit")
        # A blank, cleared or one-colour frame fails; a drawn title has many shades.
        if len(colours) < 64 or lit * 10 < samples:
            raise Failure("the screenshot is not a drawn frame")


class XConnection:
    """A bare connection to the X server over its local socket (no library needed)."""

    def __init__(self, display):
        number = display.lstrip(":").split(".")[0]
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.settimeout(10.0)
        self.socket.connect(f"/tmp/.X11-unix/X{number}")
        self.socket.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0))
        head = self.receive(8)
        if head[0] != 1:
            raise Failure("the X server refused a connection")
        self.receive(4 * struct.unpack("<H", head[6:8])[0])

    def __enter__(self):
        return self

    def __exit__(self, *unused):
        self.socket.close()

    def receive(self, size):
        data = b""
        while len(data) < size:
            chunk = self.socket.recv(size - len(data))
            if not chunk:
                raise Failure("the X server closed the connection")
            data += chunk
        return data

    def reply(self, what):
        """A reply of 32 bytes and its extra words; an error (0) fails with `what`."""
        head = self.receive(32)
        if head[0] != 1:
            raise Failure(f"the X server refused {what}")
        return head + self.receive(4 * struct.unpack("<I", head[4:8])[0])

    def intern(self, name):
        text = name.encode()
        pad = -len(text) % 4
        self.socket.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(text) + pad) // 4, len(text)) +
                            text + b"\0" * pad)
        return struct.unpack("<I", self.reply(f"the atom {name}")[8:12])[0]


def close_window(display, window):
    """Sends the window WM_DELETE_WINDOW over the X protocol, as a window manager
    does for its close button (xdotool has no such command)."""
    with XConnection(display) as x:
        protocols, delete = x.intern("WM_PROTOCOLS"), x.intern("WM_DELETE_WINDOW")
        event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
        x.socket.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
        # A round trip, so the event is delivered before the connection closes.
        x.socket.sendall(struct.pack("<BxH", 43, 1))
        x.reply("to deliver the close request")


def window_property(display, window, name):
    """The unit (8, 16 or 32 bits) and the bytes of a property of the window."""
    with XConnection(display) as x:
        atom = x.intern(name)
        # GetProperty of any type, the whole value (up to 4 MB), not deleted.
        x.socket.sendall(struct.pack("<BBHIIIII", 20, 0, 6, window, atom, 0, 0, 1 << 20))
        reply = x.reply(f"the property {name}")
    unit, count = reply[1], struct.unpack("<I", reply[16:20])[0]
    return unit, reply[32:32 + count * unit // 8]


def free_display():
    """A display number no X server on this machine has taken."""
    for number in range(100, 1000):
        if not any(os.path.exists(path) for path in (f"/tmp/.X11-unix/X{number}", f"/tmp/.X{number}-lock")):
            return number
    raise Failure("no display number is free")


def window_image(display, window, width, height):
    """Rows of RGB bytes of what the X server holds for the window's client area
    (GetImage, ZPixmap; a 24-bit screen stores each pixel in 32 bits, blue first)."""
    with XConnection(display) as x:
        x.socket.sendall(struct.pack("<BBHIhhHHI", 73, 2, 5, window, 0, 0, width, height, 0xFFFFFFFF))
        pixels = x.reply("to read the window")[32:]
    if len(pixels) < width * height * 4:
        raise Failure("the X server sent a short window image")
    rows = []
    for y in range(height):
        line = pixels[y * width * 4:(y + 1) * width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    return rows


def read_png(path):
    """Width, height and rows of RGB bytes of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG")
    at, idat, header = 8, b"", None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if not header or header[2] != 8 or header[3] not in (2, 6) or header[6] != 0:
        raise Failure(f"{path} is not an 8-bit RGB PNG")
    width, height, channels = header[0], header[1], 3 if header[3] == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line) if channels == 3 else bytes(b for j, b in enumerate(line) if j % 4 != 3))
        previous = line
    return width, height, rows


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    run = Run(sys.argv[1])
    try:
        run.play()
    except Failure as failure:
        say(f"FAILED: {failure}")
        say(f"its files are kept in {run.work}")
        return 1
    finally:
        run.stop()
    shutil.rmtree(run.work, ignore_errors=True)
    say("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
