"""The running program as the GUI tests, the screenshots and the start-up benchmark see it.

The built program runs from a folder of its own: its files linked (or copied) beside a fresh copy
of the demo data as "Data", with a Debug.cfg whose GuiTestSocket switch is on (or off), and with a
home, configuration and temporary folder of the run's own, so nothing of the user's is read or
written. Through the program's test socket (one JSON object per line) the caller finds controls
by object name, lists windows, photographs them and has action numbers run; clicks are real X
input, by xdotool when it is installed, else by the project's woc_xclick; files dragged in from
outside come from the project's woc_xdrag, which speaks a file manager's X drag-and-drop protocol.

The rule for every GUI test and screenshot step: the socket only finds things (object names,
places, texts, state) and waits for the program. Whatever a customer does goes through real X
input: clicks, keys, typing, drags (xdotool mousedown, a stepwise mousemove, mouseup), the file
dialog typed into. An "action:" or "sample:" shortcut stays only where no button, menu or key
reaches the place yet or where the demo data cannot make the state; its line says why.
"""

import argparse
import contextlib
import glob
import json
import re
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import types

UPDATER_TOKEN = "q7vz"  # the updater's start token: the program starts only with it
SOCKET_VARIABLE = "WOC_GUI_TEST_SOCKET"
STARTUP_COMPLETE = b"The start-up is complete"


class HarnessError(Exception):
    pass


def prepare_program(program, source_root, workdir, socket_on=True):
    """Lays the program out in workdir/program with the demo data; returns its folder."""
    programs = os.path.dirname(os.path.abspath(program))
    folder = os.path.join(workdir, "program")
    os.makedirs(folder)
    for name in os.listdir(programs):
        path = os.path.join(programs, name)
        if os.path.islink(path) or not os.path.isfile(path) or name.endswith(".cmake"):
            continue
        target = os.path.join(folder, name)
        try:
            os.link(path, target)
        except OSError:
            shutil.copy2(path, target)
    data = os.path.join(source_root, "data")
    shutil.copytree(data, os.path.join(folder, "Data"), symlinks=False)
    for name in ("Install.cfg",):
        shutil.copy2(os.path.join(data, name), os.path.join(folder, name))
    # The shipped switches, with only the socket's changed.
    debug_cfg = os.path.join(folder, "Debug.cfg")
    if os.path.exists(debug_cfg):
        os.unlink(debug_cfg)  # a link to the build's file: never write through it
    with open(os.path.join(data, "Debug.cfg"), encoding="utf-8") as shipped:
        lines = [line for line in shipped.read().splitlines() if not line.startswith("GuiTestSocket=")]
    lines.append("GuiTestSocket=%d" % (1 if socket_on else 0))
    with open(debug_cfg, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    return folder


def enable_device_check(folder):
    """Switches the program's device hand-off on in its copy of the data ("usedevcheck"); the
    detector itself stays unstarted (its registry state is "never"), so only device_arrival's
    records reach the hand-off."""
    path = os.path.join(folder, "Data", "AppIni.dat")
    with open(path, encoding="utf-8") as ini:
        text = ini.read()
    switched = text.replace('<value id="usedevcheck">false</value>', '<value id="usedevcheck">true</value>')
    if switched == text:
        raise HarnessError("AppIni.dat has no usedevcheck switch to turn on")
    with open(path, "w", encoding="utf-8") as ini:
        ini.write(switched)


def device_arrival(home, process, device_id=b"", drive=b"", file_types=b"JPG", timeout=60):
    """What the device detector sends when a card or camera arrives: one 776-byte device record
    (drive path, device id, event, type, picture types; short strings of 256 bytes) in a record
    frame ([code][length], little-endian) over the program's hand-off socket in its runtime
    folder."""
    def short(text):
        return (bytes([len(text)]) + text).ljust(256, b"\0")
    record = short(drive) + short(device_id) + struct.pack("<II", 0, 0) + short(file_types)
    assert len(record) == 776

    def handoff():
        for root, _dirs, files in os.walk(home):
            for name in files + _dirs:
                if name.startswith("photoorder.devcheck.") and name.split(".")[-1].isdigit():
                    return os.path.join(root, name)
        for found in glob.glob("/tmp/runtime-*/photoorder.devcheck.%d" % process.pid):
            return found
        return None
    path = wait_until(handoff, timeout, "the program's device hand-off socket", process)
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        wait_until(lambda: s.connect_ex(path) == 0, timeout, "the device hand-off to answer", process)
        s.sendall(struct.pack("<II", 74, len(record)) + record)


def prepare_home(workdir):
    """A home whose customer chose never to be asked about updates at start nor to see the tour."""
    home = os.path.join(workdir, "home")
    config = os.path.join(home, ".config", "photoorder")
    os.makedirs(config)
    with open(os.path.join(config, "registry.ini"), "w", encoding="utf-8") as registry:
        registry.write("[Software]\nDemoLab\\PhotoOrder\\CustomUpdateAtStartupMode=0\n"
                       "DemoLab\\PhotoOrder\\ShowTour=0\n")
    return home


def environment(home, socket_path):
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)  # the X display of with_xvfb.py
    env.pop("XDG_RUNTIME_DIR", None)
    # A home as the desktop lays it out: the settings, data, cache and temporary files in hidden
    # folders, so the folder trees show the customer's own folders only.
    temporary = os.path.join(home, ".tmp")
    os.makedirs(temporary, exist_ok=True)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "TMPDIR": temporary,
        "ASAN_OPTIONS": "detect_leaks=0",
        SOCKET_VARIABLE: socket_path,
    })
    return env


def start_program(folder, home, socket_path, extra=(), prefix=()):
    """The program started; `prefix` is a command that starts it in turn (it must end by running
    the program in its own process, so the process is the program's)."""
    exe = os.path.join(folder, "photoorder")
    # Its standard error goes into a file beside the home: a pipe would not end with the program,
    # since a program it starts for the session (the device detector) keeps it open.
    with tempfile.NamedTemporaryFile(dir=os.path.dirname(os.path.abspath(home)), prefix="stderr-",
                                     delete=False) as errors:
        process = subprocess.Popen([*prefix, exe, UPDATER_TOKEN, *extra], cwd=home,
                                   env=environment(home, socket_path), stdout=subprocess.DEVNULL, stderr=errors)
    process.error_file = errors.name
    return process


def end_programs_under(folder):
    """Ends what still runs from a program laid out under the folder: the device detector stays
    with the session by design, which for a test's folder ends with the test."""
    root = os.path.realpath(folder) + os.sep
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink(os.path.join("/proc", entry, "exe"))
        except OSError:
            continue
        if exe.startswith(root):
            try:
                os.kill(int(entry), signal.SIGKILL)
            except OSError:
                pass


def report_log(home):
    for root, _dirs, files in os.walk(home):
        if "Reports.log" in files:
            with open(os.path.join(root, "Reports.log"), "rb") as log:
                return log.read()
    return b""


def wait_until(predicate, timeout, what, process=None):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        if process is not None and process.poll() is not None:
            raise HarnessError("the program ended (code %s) while waiting for %s" % (process.returncode, what))
        time.sleep(0.05)
    raise HarnessError("timed out waiting for " + what)


def stop_program(process, timeout=60):
    """Asks the program to end as the session does; returns its standard error."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    path = getattr(process, "error_file", None)
    if path is None:
        return process.stderr.read().decode("utf-8", "replace") if process.stderr else ""
    with open(path, "rb") as errors:
        return errors.read().decode("utf-8", "replace")


def check_clean_end(process, errors, who="the program"):
    """Fails unless the program ended with code 0 and without a sanitizer's report."""
    if process.returncode != 0:
        raise HarnessError("%s ended with %s:\n%s" % (who, process.returncode, errors))
    if "Sanitizer" in errors or "runtime error" in errors:
        raise HarnessError("sanitizer report:\n" + errors)


@contextlib.contextmanager
def running_program(args, folder, home, socket_path, extra=()):
    """The program started from a laid-out folder and home, its main window up and enabled, as
    `run` (folder, home, socket_path, process, client, click). Afterwards the program is asked to
    end; a step that failed is reported as it is, else an unclean end fails."""
    process = start_program(folder, home, socket_path, extra)
    run = types.SimpleNamespace(folder=folder, home=home, socket_path=socket_path, process=process)
    try:
        run.client = Client(socket_path, process=process)
        run.client.wait_visible("MainForm", process=process)
        wait_until(lambda: run.client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        run.click = clicker(args.xclick)
        yield run
        run.client.close()
    finally:
        errors = stop_program(process)
    check_clean_end(process, errors)


def open_document(folder, home, socket_path, name):
    """A document of the data folder's Documents (or the customer's own file, a whole path), as
    the customer opens it with the program: a second start with the file hands it to the running
    program and ends."""
    document = os.path.join(folder, "Data", "Documents", name)
    second = subprocess.Popen([os.path.join(folder, "photoorder"), document], cwd=home,
                              env=environment(home, socket_path), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        # A whole start of the sanitizer build: minutes on a loaded machine.
        second.wait(180)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        raise HarnessError("the second start with %s did not end" % name)


@contextlib.contextmanager
def demo_book_program(args, work):
    """The program (see running_program) with the demo photo book opened as a customer opens it:
    the photo book page shows it, its designer on the cover. `run` also has `book`, the book's
    file. The folder, home and socket lie in work/on."""
    folder = prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = prepare_home(os.path.join(work, "on"))
    with running_program(args, folder, home, os.path.join(work, "on", "gui.sock")) as run:
        run.book = os.path.join(folder, "Data", "Documents", "DemoPhotoBook.pbf")
        open_document(folder, home, run.socket_path, os.path.basename(run.book))
        run.client.wait_visible("FramePhotoBook", 60, run.process)
        run.client.wait_visible("ProductDesigner", 30, run.process)
        wait_until(lambda: (run.client.find("PageNameLabel") or {}).get("text") == "Cover", 30,
                   "the cover in the designer", run.process)
        yield run


class Client:
    """One connection to the program's test socket."""

    def __init__(self, path, timeout=120, process=None):
        def connect():
            if not os.path.exists(path):
                return None
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(path)
            except OSError:
                s.close()
                return None
            return s
        self.sock = wait_until(connect, timeout, "the test socket", process)
        self.sock.settimeout(60)
        self.buffer = b""

    def request(self, **fields):
        self.sock.sendall(json.dumps(fields).encode("utf-8") + b"\n")
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise HarnessError("the program closed the test socket")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        answer = json.loads(line)
        if not answer.get("ok"):
            raise HarnessError("request %s refused: %s" % (fields, answer.get("error")))
        return answer

    def find(self, name):
        answer = self.request(cmd="find", name=name)
        return answer if answer.get("found") else None

    def wait_visible(self, name, timeout=120, process=None):
        return wait_until(lambda: (lambda w: w if w and w["visible"] and w["width"] > 0 else None)(self.find(name)),
                          timeout, "a visible " + name, process)

    def close(self):
        self.sock.close()


def move_to(x, y):
    """xdotool's words that bring the pointer to the screen point before what follows them: a move
    awaited with --sync, none when the pointer is there already (--sync then waits some 15 s for a
    motion that never comes)."""
    where = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True, timeout=60,
                           check=True).stdout
    fields = dict(line.split("=", 1) for line in where.split() if "=" in line)
    if fields.get("X") == str(x) and fields.get("Y") == str(y):
        return []
    return ["mousemove", "--sync", str(x), str(y)]


def xdotool(*args):
    words = [str(a) for a in args]
    if words[:2] == ["mousemove", "--sync"] and len(words) >= 4 and all(w.lstrip("-").isdigit() for w in words[2:4]):
        # A move to where the pointer rests would wait for a motion that never comes (some 15 s).
        # The hand pauses instead, as drag does: a click there within the double-click time
        # (400 ms) of the last one would be a double click.
        move = move_to(words[2], words[3])
        if not move:
            time.sleep(0.6)
        words = move + words[4:]
        if not words:
            return
    subprocess.run(["xdotool", *words], check=True, timeout=60)


def content_of(path):
    """A file's bytes; none while it is being written (replaced)."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def centre(box):
    return box["x"] + box["width"] // 2, box["y"] + box["height"] // 2


def drag(start, end, steps=16, hold=None):
    """Presses at start, moves to end in steps (as a hand does) and releases there, with the key
    `hold` (say "shift") held down from before the press until after the release. A step that
    would not move the pointer is left out: a --sync move waits for a motion that never comes."""
    move = move_to(*start)
    if move:
        xdotool(*move)
    else:
        # The pointer rests where the last click may have been: a press there within the double
        # click time (400 ms) would be a double click, so the hand pauses first.
        time.sleep(0.6)
    if hold:
        xdotool("keydown", hold)
    xdotool("mousedown", "1")
    last = tuple(start)
    for i in range(1, steps + 1):
        point = (start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        if point != last:
            xdotool("mousemove", "--sync", *point)
            last = point
    xdotool("mouseup", "1")
    if hold:
        xdotool("keyup", hold)


def outside_photos(work, source_root, names):
    """Sample JPEGs of the demo data copied under the given names into a folder of their own,
    away from the program's data and the customer's pictures (what a file manager drags in);
    returns their paths."""
    folder = os.path.join(work, "outside")
    os.makedirs(folder)
    samples = os.path.join(source_root, "data", "Samples", "Pictures")

    def jpeg(name):
        # The samples hold a text file named like a photo; the program rightly refuses it.
        with open(os.path.join(samples, name), "rb") as f:
            return f.read(3) == b"\xff\xd8\xff"
    pictures = sorted(name for name in os.listdir(samples) if name.lower().endswith(".jpg") and jpeg(name))
    if len(pictures) < len(names):
        raise HarnessError("fewer than %d sample JPEGs in %s" % (len(names), samples))
    paths = [os.path.join(folder, name) for name in names]
    for path, picture in zip(paths, pictures):
        shutil.copyfile(os.path.join(samples, picture), path)
    return paths


def file_drag(xdrag, paths, start, end, steps=16):
    """Starts dragging the files in from outside, as a file manager does (woc_xdrag: the X
    drag-and-drop protocol, the pointer moved from start to end in steps, each position answered
    by the target before the next, the drop at end). Returns the running helper: it ends when
    the program has finished the drop, which may wait for a question the drop asks, so the
    caller answers that first and then calls `dropped(helper)`."""
    if not xdrag or not os.path.exists(xdrag):
        raise HarnessError("woc_xdrag is needed to drag files in")
    return subprocess.Popen([xdrag, "--steps", str(steps), *[str(v) for v in (*start, *end)], *paths],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def dropped(helper, timeout=120):
    """Waits for a file_drag to end; fails unless the program took the drop."""
    try:
        out, err = helper.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        helper.kill()
        helper.communicate()
        raise HarnessError("the file drag did not end")
    if helper.returncode != 0:
        raise HarnessError("the file drag ended with %s: %s" % (helper.returncode,
                                                              (out + err).decode("utf-8", "replace").strip()))


def clicker(xclick):
    """The command that clicks at a screen point: xdotool, else the project's helper."""
    xdotool = shutil.which("xdotool")
    if xdotool:
        return lambda x, y: subprocess.run([xdotool, *move_to(x, y), "click", "1"], timeout=60, check=True)
    if xclick and os.path.exists(xclick):
        return lambda x, y: subprocess.run([xclick, str(x), str(y)], check=True, timeout=60)
    raise HarnessError("neither xdotool nor woc_xclick is there to click with")


def click_control(client, click, name):
    """Clicks the middle of the named visible control; returns what the socket said of it."""
    control = client.find(name)
    if control is None or not control["visible"]:
        raise HarnessError("no visible control " + name)
    click(control["x"] + control["width"] // 2, control["y"] + control["height"] // 2)
    return control


# The customer's folder of the demo photos in the pictures folder of the home prepare_home lays
# out: the captions of the folder tree's rows from the home folder to it.
DEMO_PHOTO_FOLDER = ("home", "Pictures", "Demo")


def limit_pieces(data, limit):
    """Sets the lab's limit of pieces of a group (max_products_count) in a prepared data folder."""
    path = os.path.join(data, "AppIni.dat")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(r'(<value id="max_products_count">)[^<]*(</value>)', r"\g<1>%d\g<2>" % limit, text)
    if count != 1:
        raise HarnessError("no max_products_count in the demo data")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def demo_photo_folder(home, source_root):
    """Copies the demo photos (the data's Samples/Demo-files) into the customer's ~/Pictures/Demo;
    returns the folder."""
    samples = os.path.join(source_root, "data", "Samples", "Demo-files")
    folder = os.path.join(home, *DEMO_PHOTO_FOLDER[1:])
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(samples):
        if name.lower().endswith(".jpg"):
            shutil.copy2(os.path.join(samples, name), os.path.join(folder, name))
    return folder


def click_tree_folder(client, click, tree, captions, process):
    """Opens a folder in the named folder tree as the customer does: each folder on the way
    (captions, from a node the tree shows) clicked and opened with Right, the last one clicked.
    Returns the last folder's node once it is the tree's current one."""
    def node(depth):
        # Each caption's first row below the row of the caption before it.
        nodes, start, found = (client.find(tree) or {}).get("nodes", []), 0, None
        for caption in captions[:depth + 1]:
            index = next((i for i in range(start, len(nodes)) if nodes[i]["text"] == caption), None)
            if index is None:
                return None
            found, start = nodes[index], index + 1
        return found

    for depth, caption in enumerate(captions):
        found = wait_until(lambda: node(depth), 60, "%r in the folder tree %s" % (caption, tree), process)
        # On the caption, clear of the expander left of it.
        click(found["x"] + 30, found["y"] + found["height"] // 2)
        wait_until(lambda: (node(depth) or {}).get("selected"), 30, "%r to be the tree's current folder" % caption,
                   process)
        if depth + 1 < len(captions):
            xdotool("key", "Right")
            wait_until(lambda: (node(depth) or {}).get("expanded"), 30, "%r to open" % caption, process)
    return node(len(captions) - 1)


def open_prints_page(client, click, process):
    """The prints page opened by its entry on the start page (or the navigation bar); returns its
    price line as it reads before anything is added."""
    client.wait_visible("XNFAction_ViewGroup_Prints", 60, process)
    click_control(client, click, "XNFAction_ViewGroup_Prints")
    client.wait_visible("FrameSetupPrints", 60, process)
    client.wait_visible("PriceLabel", 30, process)
    return (client.find("PriceLabel") or {}).get("text")


def add_folder_as_prints(client, click, process, captions=DEMO_PHOTO_FOLDER):
    """On the prints page: the folder opened in the page's folder tree, the picture view showing
    its photos, and "Add pictures" clicked."""
    click_tree_folder(client, click, "FrameSetupPrints/TreeView", captions, process)

    def shown():
        cells = [c for c in (client.find("FrameSetupPrints/ThumbImageView") or {}).get("cells", []) if c["file"]]
        return cells and all(os.path.basename(os.path.dirname(c["file"])) == captions[-1] for c in cells)
    wait_until(shown, 60, "the photos of %r in the picture view" % captions[-1], process)
    wait_until(lambda: (client.find("AddPicturesButton") or {}).get("enabled"), 60, "an enabled Add pictures",
               process)
    click_control(client, click, "AddPicturesButton")


def work_folder(prefix):
    """A temporary work folder (a context manager giving its path) in /var/tmp rather than /tmp:
    the program's folder tree watches every folder on the way to the customer's home and reads the
    tree again whenever a subfolder comes or goes in one of them, and the tests running beside (and
    everything else on the machine) make and remove folders in /tmp all along, so the program spent
    a walk of its pages reading its tree again (ten minutes instead of two). The path stays short:
    the program's local sockets lie below the home, within the 107 bytes a socket's path may take."""
    parent = "/var/tmp" if os.access("/var/tmp", os.W_OK | os.X_OK) else None
    return tempfile.TemporaryDirectory(prefix=prefix, dir=parent)


def test_main(run, add_arguments=None, prefix="woc-gui-"):
    """The entry of a GUI test: the program, source tree and click helper arguments and those
    `add_arguments(parser)` adds; `run(args, work)` with a temporary work folder; prints "passed"
    or the failure and gives the exit code."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--xclick")
    if add_arguments:
        add_arguments(parser)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("run under an X server (with_xvfb.py)")
    with work_folder(prefix) as work:
        try:
            run(args, work)
        except HarnessError as e:
            print("FAILED:", e, flush=True)
            return 1
        except (OSError, subprocess.TimeoutExpired) as e:
            # No answer on the test socket in time, or a helper that did not end.
            print("FAILED:", repr(e), flush=True)
            return 1
        finally:
            end_programs_under(work)
    print("passed", flush=True)
    return 0
