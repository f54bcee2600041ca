"""Runs the program under an X server on a copy of the demo data with its test socket and
photographs every page and dialog of the steps file, one PNG each.

  screenshots.py --program PATH --source-root DIR --steps FILE --out DIR [--xclick PATH]
                 [--labserver PATH]

With --labserver the copied demo data names a demo lab server of the walk's own, so the order
road's pages (login, store search, overview, confirmation) are reached as a customer reaches them.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402

# The room a scroll bar may take at a tree's right and bottom edges.
SCROLL_BAR = 20
# What the running program may ask while it takes a file of a second start: to save the document
# open before, or which font to take for one the desktop lacks.
ASKED_WHILE_OPENING = ("FormInfoBox", "SubstituteFontDialog")
# A font no desktop of the walk has: a document the customer was given uses it.
MISSING_FONT = "Baskerville Old Face"
# The face the demo photo book's titles are set in.
TITLE_FONT = "DejaVu Serif"


def read_steps(path):
    steps = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split(" #", 1)[0].strip()  # the reason a line gives for its step
            if not line or line.startswith("#"):
                continue
            columns = line.split()
            if len(columns) != 5:
                raise SystemExit("%s:%d: five columns expected" % (path, number))
            png, step, wait, shot, after = columns
            if "/" in png or png.startswith("."):
                raise SystemExit("%s:%d: a plain picture name expected" % (path, number))
            steps.append((png, step, wait, shot, after))
    return steps


# The walk's lab has a newer program, which it offers with the update check of the customer's
# login (the archive's size as the lab states it: the walk never downloads it).
NEWER_PROGRAM = ("package\tindirect\tphotoorder-setup.zip\tdata\tphotoorder-setup/photoorder\n"
                 "size\tphotoorder-setup.zip\t48234496\n")


def prepare_walk(args, work):
    """The program laid out for the walk, and the walk's lab server when it has one (else None)."""
    folder = h.prepare_program(args.program, args.source_root, work)
    h.enable_device_check(folder)  # for the steps where a camera arrives
    # The walk's machine has no printer: the print dialog's one printer writes PDF files, as the
    # customer's printer would print.
    os.environ["WOC_DIRECT_PRINT_PDF"] = os.path.join(work, "printed-%1.pdf")
    if not args.labserver:
        return folder, None
    data = os.path.join(folder, "Data")
    lab = road.LabServer(args.labserver, work, data)
    # The demo lab as shipped: its own protocol and stores.
    road.point_data_at(data, lab.port, lab.certificate, "WIPE", False)
    with open(lab.update_set, "a", encoding="utf-8") as f:
        f.write(NEWER_PROGRAM)
    return folder, lab


def prepare_walk_home(work, source_root):
    """The walk's customer: the home of prepare_home with photos of their own in the pictures folder
    (the demo's sample photos, and a folder of them below), where the photo pages open."""
    home = h.prepare_home(work)
    samples = os.path.join(source_root, "data", "Samples", "Pictures")

    def copy_photos(source, target):
        os.makedirs(target, exist_ok=True)
        for name in sorted(os.listdir(source)):
            path = os.path.join(source, name)
            if os.path.isdir(path):
                copy_photos(path, os.path.join(target, name))
            elif name.lower().endswith(".jpg"):
                # The samples hold a text file named like a photo: no customer's photo.
                with open(path, "rb") as f:
                    if f.read(3) == b"\xff\xd8\xff":
                        shutil.copyfile(path, os.path.join(target, name))
    copy_photos(samples, os.path.join(home, "Pictures"))
    # A photo book the customer was given, its titles in a font the desktop does not have.
    documents = os.path.join(home, "Documents")
    os.makedirs(documents, exist_ok=True)
    with open(os.path.join(source_root, "data", "Documents", "DemoPhotoBook.pbf"), encoding="utf-8") as f:
        book = f.read()
    # Its titles' serif face (the desktop has it) becomes one the desktop lacks.
    given = book.replace('name="%s"' % TITLE_FONT, 'name="%s"' % MISSING_FONT)
    if given == book:
        raise h.HarnessError("the demo photo book names no font to replace")
    with open(os.path.join(documents, "Holiday.pbf"), "w", encoding="utf-8") as f:
        f.write(given)
    # A folder the customer may open but not write into (a share of the family's): an ISO image of
    # the disc order saved there fails.
    shared = os.path.join(home, "Shared")
    os.makedirs(shared, exist_ok=True)
    os.chmod(shared, 0o555)
    return home


def customer_rights():
    """What the program is started under: the walk may run as root, which writes into any folder;
    the customer is an ordinary user, so root's right to pass over a folder's permissions is
    dropped (the program still runs as the owner of the walk's files)."""
    if os.geteuid() != 0:
        return ()
    if not shutil.which("setpriv"):
        raise h.HarnessError("setpriv is needed to start the program with a customer's rights")
    return ("setpriv", "--bounding-set=-dac_override,-dac_read_search", "--")


def set_walk_setting(data, name, value):
    """One value of the walk's copy of the lab's settings (AppIni.dat)."""
    app_ini = os.path.join(data, "AppIni.dat")
    with open(app_ini, encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(r'(<value id="%s">)[^<]*(</value>)' % re.escape(name), r"\g<1>%s\g<2>" % value, text)
    if count != 1:
        raise h.HarnessError("no %s setting in the demo data" % name)
    with open(app_ini, "w", encoding="utf-8") as f:
        f.write(text)


def set_walk_registry(home, name, value):
    """One value the walk's customer has in the program's registry configuration."""
    path = os.path.join(home, ".config", "photoorder", "registry.ini")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    entry = "DemoLab\\PhotoOrder\\%s=%s" % (name, value)
    lines = [line for line in lines if not line.startswith(entry.split("=")[0] + "=")]
    at = lines.index("[Software]") + 1 if "[Software]" in lines else len(lines)
    if "[Software]" not in lines:
        lines.append("[Software]")
        at = len(lines)
    lines.insert(at, entry)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def restart(process, program, spec):
    """The walk's second lab: the program ends, the lab's data and the customer's choices change as
    `spec` says ("name=value" a setting of the lab, "registry.name=value" a choice of the
    customer's, ";" between them), and the program starts again. Returns the new process and its
    client."""
    folder, home, socket_path = program[:3]
    process.kill()
    process.wait()
    data = os.path.join(folder, "Data")
    for item in spec.split(";"):
        name, _, value = item.partition("=")
        if name.startswith("registry."):
            set_walk_registry(home, name[len("registry."):], value)
        else:
            set_walk_setting(data, name, value)
    if os.path.exists(socket_path):
        os.unlink(socket_path)
    process = h.start_program(folder, home, socket_path, prefix=customer_rights())
    client = h.Client(socket_path, process=process)
    client.wait_visible("MainForm", process=process)
    h.wait_until(lambda: client.find("MainForm")["enabled"], 120, "the enabled main window", process)
    return process, client


def needs_clicks(*steps):
    kinds = ("click", "clickat", "clickphoto", "type", "tick")
    return any(part.split(":")[0] in kinds for step in steps for part in step.split("&"))


def end_second_start(second):
    try:
        second.wait(60)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        raise h.HarnessError("the second start with " + second.file + " did not end")


def perform(client, click, step, process, program=None):
    if step == "-":
        return
    if "&" in step:
        # Several steps in a row: the boxes of a form filled one after the other.
        for part in step.split("&"):
            perform(client, click, part, process, program)
        return
    kind, _, rest = step.partition(":")
    if kind == "lab":
        # A switch of the walk's lab server (its own side, not the program's).
        lab = program[3]
        if lab is None:
            raise h.HarnessError("the walk has no lab server for " + step)
        request = urllib.request.Request("https://127.0.0.1:%d/%s" % (lab.port, rest), data=b"", method="POST")
        with urllib.request.urlopen(request, context=lab.context, timeout=60):
            pass
    elif kind == "open":
        # A second start with a file of the data folder (or, "~/..." , of the customer's home) on
        # its command line: the running program takes the command line over and opens the file;
        # the second start ends.
        folder, home, socket_path = program[:3]
        if rest.startswith("~/"):
            path = os.path.join(home, *rest[2:].split("/"))
        else:
            path = os.path.join(folder, "Data", *rest.split("/"))
        if not os.path.isfile(path):
            raise h.HarnessError("no file " + rest)
        # An earlier second start still waiting for its answer ends first.
        for earlier in getattr(process, "second_starts", []):
            end_second_start(earlier)
        # Started as the customer starts it, without the updater's token: the running program
        # is found first and gets the command line.
        second = subprocess.Popen([os.path.join(folder, "photoorder"), path], cwd=home,
                                  env=h.environment(home, socket_path), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        second.file = rest
        process.second_starts = [second]

        # The running program answers once it has taken the file; a question it asks meanwhile
        # (to save the document open before) keeps the answer back until the second start gives
        # up waiting: the question is what the step shows.
        def taken():
            if second.poll() is not None:
                return True
            return any((client.find(name) or {}).get("visible") for name in ASKED_WHILE_OPENING)
        h.wait_until(taken, 60, "the running program to take " + rest, process)
    elif kind == "action":
        # Only for a place no control reaches: each such step's line in the steps file says why.
        number, _, arguments = rest.partition(":")
        # The columns are split at blanks: a blank in the arguments is written "%20".
        client.request(cmd="action", number=int(number), arguments=urllib.parse.unquote(arguments))
    elif kind == "sample":
        # A state the demo data cannot make: the step's line says why.
        client.request(cmd="sample", name=rest)
    elif kind == "click":
        client.wait_visible(rest, 30, process)
        # A customer waits for a button the page enables once it has what it needs.
        h.wait_until(lambda: client.find(rest)["enabled"], 30, "an enabled " + rest, process)
        h.click_control(client, click, rest)
    elif kind == "rightclick":
        # On a tree: its selected folder (else its first) where the row lies wholly inside the
        # tree, clear of its scroll bars; the row's part the tree shows is clicked (a row of a
        # tree scrolled sideways reaches past its right edge). On anything else: its middle.
        client.wait_visible(rest, 30, process)
        control = client.find(rest)
        left, top = control["x"], control["y"]
        right, bottom = left + control["width"] - SCROLL_BAR, top + control["height"] - SCROLL_BAR

        def whole(n):
            return n["y"] >= top and n["y"] + n["height"] <= bottom and max(n["x"], left) < right

        # A selected folder cut by the bottom edge is scrolled into view with the mouse wheel.
        for _ in range(10):
            selected = [n for n in control.get("nodes", []) if n["selected"]]
            if not selected or whole(selected[0]) or selected[0]["y"] < top:
                break
            subprocess.run(["xdotool", *h.move_to((left + right) // 2, (top + bottom) // 2), "click", "5"],
                           check=True, timeout=60)
            h.wait_until(lambda: client.find(rest)["nodes"] != control["nodes"], 10, "the tree to scroll", process)
            control = client.find(rest)
        shown = [n for n in control.get("nodes", []) if whole(n)]
        nodes = [n for n in shown if n["selected"]] or shown
        if nodes:
            x = (max(nodes[0]["x"], left) + min(nodes[0]["x"] + nodes[0]["width"], right)) // 2
            y = nodes[0]["y"] + nodes[0]["height"] // 2
        else:
            x, y = left + control["width"] // 2, top + control["height"] // 2
        subprocess.run(["xdotool", *h.move_to(x, y), "click", "3"], check=True, timeout=60)
    elif kind == "clickat":
        # A real click at a point of a control, given from its top left corner: an entry of a
        # list whose entries the socket does not tell (the wizard's page layouts).
        name, dx, dy = rest.rsplit(":", 2)
        control = client.wait_visible(name, 30, process)
        click(control["x"] + int(dx), control["y"] + int(dy))
    elif kind == "clickphoto":
        # A real click on the first photo of a picture view: the customer selects it.
        client.wait_visible(rest, 30, process)
        h.wait_until(lambda: [c for c in client.find(rest).get("cells", []) if c["file"]], 60,
                     "a photo in " + rest, process)
        # Read where the photo lies once the program is idle: the view still moves while it works
        # (the rotation bar comes above it when its scan of orientation tags ends).
        h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program idle", process)
        shown = [c for c in client.find(rest).get("cells", []) if c["file"]]
        click(shown[0]["x"] + shown[0]["width"] // 2, shown[0]["y"] + shown[0]["height"] // 2)
    elif kind in ("dblclicktext", "dblclickphoto"):
        # On a designer: its widest text frame, or its widest frame holding a photo,
        # double-clicked as a customer opens its text or its picture editing.
        client.wait_visible(rest, 30, process)
        if kind == "dblclicktext":
            shown = [f for f in client.find(rest).get("labels", []) if f["visible"]]
        else:
            shown = [f for f in client.find(rest).get("frames", []) if f["visible"] and f.get("file")]
        if not shown:
            raise h.HarnessError(rest + " shows no such frame")
        box = max(shown, key=lambda frame: frame["width"])
        subprocess.run(["xdotool", *h.move_to(box["x"] + box["width"] // 2, box["y"] + box["height"] // 2),
                        "click", "--repeat", "2", "--delay", "80", "1"], check=True, timeout=60)
    elif kind == "key":
        subprocess.run(["xdotool", "key", rest], check=True, timeout=60)
    elif kind == "shown":
        # Nothing to do but wait until the named window shows (one the step before opens).
        client.wait_visible(rest, 60, process)
    elif kind == "gone":
        # Nothing to do but wait until the named window has gone (one that closes by itself).
        h.wait_until(lambda: not (client.find(rest) or {}).get("visible"), 60, rest + " to go", process)
    elif kind == "tick":
        # A box the customer ticks when it is not ticked yet (one ticked on an earlier visit stays).
        road.tick(client, click, rest, process, required=True)
    elif kind == "type":
        # Text typed into a box as a customer types it: a click into the box, then the keys.
        name, _, text = rest.partition(":")
        road.fill(client, click, road.typer(), name, urllib.parse.unquote(text), process)
    elif kind == "device":
        # A camera of that name arrives: the device detector's record, sent as the detector sends it.
        h.device_arrival(program[1], process, device_id=urllib.parse.unquote(rest).encode())
    elif kind == "photo":
        # Nothing to do but wait until the named picture area shows a photo (light pixels, not the
        # slide-show renderer's grey card): the preview's first slide comes after its menu card.
        from dvd_preview_test import screen_of_preview
        shots = []

        def photo():
            shots.append(screen_of_preview(client, os.path.dirname(program[0]), len(shots), rest))
            return shots[-1][0] >= 0.15 and shots[-1][1] < 0.5
        h.wait_until(photo, 90, "a photo on " + rest, process)
    else:
        raise h.HarnessError("unknown step " + step)


def wait_for(client, wait, process):
    """The WAIT column: a control that must be visible ("-" for none); "Name:rows" also waits
    for its list to have rows (a list filled from the lab server)."""
    if wait == "-":
        return
    name, _, condition = wait.partition(":")
    # The order road's pages come after the lab server answered: a sanitizer build takes a while.
    client.wait_visible(name, 120, process)
    if condition == "rows":
        h.wait_until(lambda: (client.find(name) or {}).get("rows", 0) > 0, 120, "rows in " + name, process)


def wait_idle(client, process, timeout=60, wait="-"):
    """Waits until the program reads no folder, makes no rows and loads no pictures, twice in a
    row: a thumbnail that has just been loaded is painted by an event after the answer. Then,
    unless the step waits for it or for a message asked under it, for the progress window
    ("Editor is loading", ...) to go, for a while: a page photographed under it shows its heading
    and prices from before the load; a window that keeps it open (the prints wizard's check)
    is photographed with it."""
    calm = [0]

    def idle():
        calm[0] = calm[0] + 1 if client.request(cmd="idle").get("idle") else 0
        return calm[0] >= 2

    h.wait_until(idle, timeout, "the program to become idle", process)
    if wait.split(":")[0].split("/")[0] in ("ProgressForm", "FormInfoBox"):
        return

    def loaded():
        progress = client.find("ProgressForm")
        return not (progress and progress["visible"])

    try:
        h.wait_until(loaded, 20, "the progress window to go", process)
    except h.HarnessError:
        if process.poll() is not None:
            raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--steps", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--xclick")
    parser.add_argument("--labserver")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("run under an X server (with_xvfb.py)")
    steps = read_steps(args.steps)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    failed = 0
    with h.work_folder("woc-shots-") as work:
        folder, lab = prepare_walk(args, work)
        home = prepare_walk_home(work, args.source_root)
        socket_path = os.path.join(work, "gui.sock")
        process = h.start_program(folder, home, socket_path, prefix=customer_rights())
        try:
            client = h.Client(socket_path, process=process)
            client.wait_visible("MainForm", process=process)
            h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
            click = None
            for png, step, wait, shot, after in steps:
                try:
                    if click is None and needs_clicks(step, after):
                        click = h.clicker(args.xclick)
                    if step.startswith("restart:"):
                        spec, _, step = step.partition("&")
                        client.close()
                        process, client = restart(process, (folder, home, socket_path, lab), spec.partition(":")[2])
                        step = step or "-"
                    perform(client, click, step, process, (folder, home, socket_path, lab))
                    wait_for(client, wait, process)
                    wait_idle(client, process, wait=wait)
                    time.sleep(0.3)  # let the page finish its first paint
                    path = os.path.join(out, png + ".png")
                    if shot == "screen":
                        client.request(cmd="screenshot", path=path)
                    else:
                        client.request(cmd="screenshot", name=shot, path=path)
                    print("screenshots:", path)
                    perform(client, click, after, process, (folder, home, socket_path, lab))
                except h.HarnessError as e:
                    failed += 1
                    print("screenshots: %s: %s" % (png, e), file=sys.stderr)
                    # What stood in the way, for whoever reads the failure.
                    try:
                        client.request(cmd="screenshot", path=os.path.join(out, png + "-failed.png"))
                    except (h.HarnessError, OSError):
                        pass
            client.close()
        finally:
            h.stop_program(process)
            if lab:
                lab.stop()
            h.end_programs_under(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
