"""The photo organizer of the built program under an X server (with_xvfb.py), with real X input only.

The customer's home holds a folder of three photos (JPEG files laid out here) that the folder tree shows
on opening (the folder the customer had open last time). Right after the start the organizer is
opened from the navigation bar, the photos are selected (a click into the picture view, Ctrl+A)
and "Add to print order" is pressed as the first thing after the start: the prints page then
counts the three prints in its price line. Back in the organizer the picture view's keys act:
Ctrl+A and Ctrl+C, then Del, whose question is answered with the keyboard: the photos go to the
user's trash (made where the desktop's rules put it, never in the program's folder), and the
status counts the photos left.

  organizer_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402

PHOTOS = ("beach.jpg", "dunes.jpg", "harbour.jpg")


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def text_of(client, name):
    control = client.find(name)
    return control.get("text") if control else None


def make_photos(folder, source_root):
    """Three photos, real JPEG files: the demo lab's sample pictures under the customer's names."""
    os.makedirs(folder)
    samples = os.path.join(source_root, "data", "Samples", "Demo-files")
    pictures = sorted(name for name in os.listdir(samples) if name.lower().endswith(".jpg"))
    check(pictures, "no sample JPEGs in " + samples)
    for index, name in enumerate(PHOTOS):
        with open(os.path.join(samples, pictures[index % len(pictures)]), "rb") as source:
            data = source.read()
        check(data[:2] == b"\xff\xd8", "not a JPEG file: " + pictures[index % len(pictures)])
        with open(os.path.join(folder, name), "wb") as target:
            target.write(data)


def key(*names):
    xdotool = shutil.which("xdotool")
    if not xdotool:
        raise h.HarnessError("xdotool is needed to type keys")
    subprocess.run([xdotool, "key", "--clearmodifiers", *names], check=True, timeout=60)


def click_into(client, click, name, dx, dy):
    control = client.find(name)
    check(control is not None and control["visible"], "no visible " + name)
    click(control["x"] + dx, control["y"] + dy)


def photo_count(client):
    match = re.match(r"(\d+) photos?$", text_of(client, "SelectionCountLabel") or "")
    return int(match.group(1)) if match else None


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    photos = os.path.join(home, "Pictures", "Holiday")
    make_photos(photos, args.source_root)
    # The folder the customer had open in the folder tree last time.
    with open(os.path.join(home, "config", "photoorder", "registry.ini"), "a", encoding="utf-8") as registry:
        registry.write("DemoLab\\PhotoOrder\\LastTreeViewPath=%s\n" % photos)
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)

        # The organizer from the navigation bar, on the folder of last time.
        client.wait_visible("XNFAction_Organizing", 60, process)
        h.click_control(client, click, "XNFAction_Organizing")
        client.wait_visible("FrameOrganizing", 60, process)
        client.wait_visible("ImageViewer", 60, process)
        h.wait_until(lambda: photo_count(client) == 3, 60, "the three photos in the organizer", process)

        # Select them (the keys act in the picture view) and add them to the print order.
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        h.wait_until(lambda: client.find("OrderButton")["enabled"], 30, "an enabled Add to print order", process)
        h.click_control(client, click, "OrderButton")
        client.wait_visible("FrameSetupPrints", 60, process)
        client.wait_visible("PriceLabel", 30, process)
        h.wait_until(lambda: (text_of(client, "PriceLabel") or "").startswith("Sum: 3 "), 60,
                     "three prints in the price line (it reads %r)" % text_of(client, "PriceLabel"), process)

        # Back in the organizer: Ctrl+A, Ctrl+C, Del.
        h.click_control(client, click, "XNFAction_Organizing")
        client.wait_visible("FrameOrganizing", 60, process)
        h.wait_until(lambda: photo_count(client) == 3, 60, "the three photos again", process)
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        key("ctrl+c")
        key("Delete")
        # The question whether to move them to the trash: Yes with the keyboard.
        h.wait_until(lambda: [w for w in client.request(cmd="windows")["windows"]
                              if w["visible"] and w["name"] != "MainForm"], 30, "the trash question", process)
        key("Return")
        trash = os.path.join(home, "data", "Trash", "files")
        h.wait_until(lambda: os.path.isdir(trash) and sorted(os.listdir(trash)) == sorted(PHOTOS), 30,
                     "the photos in the user's trash", process)
        check(not any(os.path.exists(os.path.join(photos, name)) for name in PHOTOS), "a photo is still in its folder")
        h.wait_until(lambda: photo_count(client) == 0, 30, "the status to count no photos", process)
        for root, dirs, _files in os.walk(folder):
            check(not [d for d in dirs if "trash" in d.lower()], "a trash folder in the program's folder: " + root)
        client.close()
    finally:
        errors = h.stop_program(process)
    check(process.returncode == 0, "the program ended with %s:\n%s" % (process.returncode, errors))
    check("Sanitizer" not in errors and "runtime error" not in errors, "sanitizer report:\n" + errors)


def main():
    return h.test_main(run)

if __name__ == "__main__":
    sys.exit(main())
