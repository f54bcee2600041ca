"""Runs the program under an X server on a copy of the demo data with its test socket and
photographs every page and dialog of the steps file, one PNG each.

  screenshots.py --program PATH --source-root DIR --steps FILE --out DIR [--xclick PATH]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402


def read_steps(path):
    steps = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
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


def perform(client, click, step, process, program=None):
    if step == "-":
        return
    kind, _, rest = step.partition(":")
    if kind == "open":
        # A second start with a file of the data folder on its command line: the running
        # program takes the command line over and opens the file; the second start ends.
        folder, home, socket_path = program
        path = os.path.join(folder, "Data", *rest.split("/"))
        if not os.path.isfile(path):
            raise h.HarnessError("no file " + rest + " in the data folder")
        # Started as the customer starts it, without the updater's token: the running program
        # is found first and gets the command line.
        second = subprocess.Popen([os.path.join(folder, "photoorder"), path], cwd=home,
                                  env=h.environment(home, socket_path), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            second.wait(60)
        except subprocess.TimeoutExpired:
            second.kill()
            second.wait()
            raise h.HarnessError("the second start with " + rest + " did not end")
    elif kind == "action":
        number, _, arguments = rest.partition(":")
        # The columns are split at blanks: a blank in the arguments is written "%20".
        client.request(cmd="action", number=int(number), arguments=urllib.parse.unquote(arguments))
    elif kind == "sample":
        client.request(cmd="sample", name=rest)
    elif kind == "click":
        client.wait_visible(rest, 30, process)
        h.click_control(client, click, rest)
    elif kind == "rightclick":
        # On a tree: its selected folder (else its first); on anything else: its middle.
        client.wait_visible(rest, 30, process)
        control = client.find(rest)
        nodes = [n for n in control.get("nodes", []) if n["selected"]] or control.get("nodes", [])
        box = nodes[0] if nodes else control
        subprocess.run(["xdotool", "mousemove", "--sync", str(box["x"] + box["width"] // 2),
                        str(box["y"] + box["height"] // 2), "click", "3"], check=True, timeout=60)
    elif kind == "dblclicktext":
        # On a designer: its widest text frame, double-clicked as a customer opens its text.
        client.wait_visible(rest, 30, process)
        labels = [f for f in client.find(rest).get("labels", []) if f["visible"]]
        if not labels:
            raise h.HarnessError(rest + " shows no text frame")
        box = max(labels, key=lambda label: label["width"])
        subprocess.run(["xdotool", "mousemove", "--sync", str(box["x"] + box["width"] // 2),
                        str(box["y"] + box["height"] // 2), "click", "--repeat", "2", "--delay", "80", "1"],
                       check=True, timeout=60)
    elif kind == "key":
        subprocess.run(["xdotool", "key", rest], check=True, timeout=60)
    else:
        raise h.HarnessError("unknown step " + step)


def wait_idle(client, process, timeout=60):
    """Waits until the program reads no folder, makes no rows and loads no pictures, twice in a
    row: a thumbnail that has just been loaded is painted by an event after the answer."""
    calm = [0]

    def idle():
        calm[0] = calm[0] + 1 if client.request(cmd="idle").get("idle") else 0
        return calm[0] >= 2

    h.wait_until(idle, timeout, "the program to become idle", process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--steps", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--xclick")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise SystemExit("run under an X server (with_xvfb.py)")
    steps = read_steps(args.steps)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    failed = 0
    with tempfile.TemporaryDirectory(prefix="woc-shots-") as work:
        folder = h.prepare_program(args.program, args.source_root, work)
        home = h.prepare_home(work)
        socket_path = os.path.join(work, "gui.sock")
        process = h.start_program(folder, home, socket_path)
        try:
            client = h.Client(socket_path, process=process)
            client.wait_visible("MainForm", process=process)
            h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
            click = None
            for png, step, wait, shot, after in steps:
                try:
                    if click is None and "click:" in step + after:
                        click = h.clicker(args.xclick)
                    perform(client, click, step, process, (folder, home, socket_path))
                    if wait != "-":
                        client.wait_visible(wait, 30, process)
                    wait_idle(client, process)
                    time.sleep(0.3)  # let the page finish its first paint
                    path = os.path.join(out, png + ".png")
                    if shot == "screen":
                        client.request(cmd="screenshot", path=path)
                    else:
                        client.request(cmd="screenshot", name=shot, path=path)
                    print("screenshots:", path)
                    perform(client, click, after, process, (folder, home, socket_path))
                except h.HarnessError as e:
                    failed += 1
                    print("screenshots: %s: %s" % (png, e), file=sys.stderr)
            client.close()
        finally:
            h.stop_program(process)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
