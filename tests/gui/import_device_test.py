"""Cameras and cards arriving at the built program under an X server (with_xvfb.py), driven with
real X input; the device detector's record is sent over the program's hand-off socket as the
detector sends it.

- A camera opens the picture import page in its dialog, whose question names the camera; the
  page's "Cancel" closes it; a second camera arriving later is named in its turn.
- A card (a file system of camera pictures mounted for the program alone) opens the page naming
  it and counting its pictures. "Help" opens the help on importing pictures. "Search" asks for
  the base folder in a folder dialog, into which the customer types a folder of the home.
  "Import" copies the card's pictures into a folder named after today's date (the target the
  page offers first) below the chosen base folder and ends on the closing page, whose "Order
  prints" link closes the dialog and opens the prints page on the new folder, its pictures
  shown there; the card keeps its pictures. The card arriving again: the page keeps the base
  folder; "Move to Target Folder" into a typed folder name with "?" and "*" moves the pictures
  off the card into a folder of that name with "_" in their place.
No sanitizer report.

  import_device_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402
from photobook_page_test import text_of, visible  # noqa: E402

PAGE = "ImageImportFrame/"
CARD_PICTURES = ("IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG")
IMPORT_TOPIC = "Importing pictures"


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def cameras(client, click, home, process):
    for camera in ("Canon EOS 550D", "NIKON D5300"):
        h.device_arrival(home, process, device_id=camera.encode())
        client.wait_visible("ImageImportFrame", 60, process)
        question = "How should the files on %s be imported?" % camera
        h.wait_until(lambda: text_of(client, PAGE + "ImportProcedureLabel") == question, 30,
                     "the question naming " + camera, process)
        h.click_control(client, click, PAGE + "CancelButton")
        h.wait_until(lambda: not visible(client, "ImageImportFrame"), 30, "the import page to close", process)


def card_content(args, work):
    """What the card holds: camera pictures in the folders a camera makes."""
    pictures = h.outside_photos(work, args.source_root, CARD_PICTURES)
    content = os.path.join(work, "card-content")
    camera_folder = os.path.join(content, "DCIM", "100CANON")
    os.makedirs(camera_folder)
    for path in pictures:
        os.rename(path, os.path.join(camera_folder, os.path.basename(path)))
    return content


def with_card(mount, content):
    """The command that starts the program with a card mounted: a file system of its own (the
    program takes only mounted volumes for cards) at `mount` holding a copy of `content`, seen by
    the program alone (a user and mount namespace of its own)."""
    if subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"], capture_output=True,
                      timeout=60).returncode != 0:
        raise h.HarnessError("no mount namespace of the test's own (unshare) to mount a card in")
    os.makedirs(mount)
    script = 'mount -t tmpfs -o size=64m card "$1" && cp -R "$2"/. "$1"/ && shift 2 && exec "$@"'
    return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script, "card", mount, content]


def card(client, click, home, mount, process):
    # The base folder the customer chooses, with a folder of earlier imports in it.
    base = os.path.join(home, "Pictures", "Imports")
    os.makedirs(os.path.join(base, "Trips"))

    h.device_arrival(home, process, drive=mount.encode())
    client.wait_visible("ImageImportFrame", 60, process)
    question = "How should the files on %s be imported?" % mount
    h.wait_until(lambda: text_of(client, PAGE + "ImportProcedureLabel") == question, 30,
                 "the question naming the card (%r)" % text_of(client, PAGE + "ImportProcedureLabel"), process)
    h.wait_until(lambda: (text_of(client, PAGE + "ImageCountLabel") or "").startswith("Files found: 3 "), 60,
                 "the card's three pictures counted (%r)" % text_of(client, PAGE + "ImageCountLabel"), process)

    # Help: the topic on importing pictures.
    h.click_control(client, click, PAGE + "HelpButton")
    client.wait_visible("HelpFrame", 60, process)
    h.wait_until(lambda: text_of(client, "HelpFrame/TopicTreeView") == IMPORT_TOPIC, 30,
                 "the import topic (%r shown)" % text_of(client, "HelpFrame/TopicTreeView"), process)
    h.click_control(client, click, "HelpFrame/CloseButton")
    h.wait_until(lambda: not visible(client, "HelpFrame"), 30, "the help to close", process)

    # Search: the base folder typed into the folder dialog.
    check(text_of(client, PAGE + "BaseFolderEdit") != base, "the base folder chosen before Search")
    h.click_control(client, click, PAGE + "ChangeFolderButton")
    road.fill(client, click, road.typer(), "fileNameEdit", base, process)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True, timeout=60)
    h.wait_until(lambda: not visible(client, "fileNameEdit"), 30, "the folder dialog to close", process)
    h.wait_until(lambda: text_of(client, PAGE + "BaseFolderEdit") == base, 30,
                 "the chosen base folder (%r shown)" % text_of(client, PAGE + "BaseFolderEdit"), process)
    date_name = text_of(client, PAGE + "TargetFolderCombo")
    check(date_name and "/" not in date_name, "the target folder offered first: %r" % date_name)

    # Import: the copy, then the closing page.
    h.click_control(client, click, PAGE + "OKButton")
    target = os.path.join(base, date_name)
    link = PAGE + "XNFAction_ViewGroup_Prints"
    client.wait_visible(link, 120, process)
    copied = sorted(os.listdir(target)) if os.path.isdir(target) else []
    check(copied == list(CARD_PICTURES), "the card's pictures in %s: %s" % (target, copied))
    # The card as the program sees it: a copy leaves the pictures there.
    on_card = os.path.join("/proc", str(process.pid), "root", mount.lstrip("/"), "DCIM", "100CANON")
    check(sorted(os.listdir(on_card)) == list(CARD_PICTURES), "the copy took the pictures off the card")

    # The closing page's link: the dialog closes, the prints page shows the new folder.
    h.click_control(client, click, link)
    h.wait_until(lambda: not visible(client, "ImageImportFrame"), 30, "the import dialog to close", process)
    client.wait_visible("FrameSetupPrints", 60, process)

    def shown():
        cells = (client.find("FrameSetupPrints/ThumbImageView") or {}).get("cells", [])
        return sorted(os.path.basename(c["file"]) for c in cells
                      if c["file"] and os.path.dirname(c["file"]) == target) == list(CARD_PICTURES)
    h.wait_until(shown, 60, "the imported pictures on the prints page", process)

    # The card again: the base folder of last time; "Move to Target Folder" into a folder whose
    # typed name holds characters no file name takes.
    h.device_arrival(home, process, drive=mount.encode())
    client.wait_visible("ImageImportFrame", 60, process)
    h.wait_until(lambda: (text_of(client, PAGE + "ImageCountLabel") or "").startswith("Files found: 3 "), 60,
                 "the card's three pictures counted again", process)
    check(text_of(client, PAGE + "BaseFolderEdit") == base,
          "the base folder of last time: %r" % text_of(client, PAGE + "BaseFolderEdit"))
    h.click_control(client, click, PAGE + "MoveImagesCheckbox")
    h.wait_until(lambda: (client.find(PAGE + "MoveImagesCheckbox") or {}).get("checked"), 30, "Move chosen", process)
    road.fill(client, click, road.typer(), PAGE + "TargetFolderCombo", "Trip?*", process)
    h.click_control(client, click, PAGE + "OKButton")
    client.wait_visible(link, 120, process)
    moved = os.path.join(base, "Trip__")
    found = sorted(os.listdir(moved)) if os.path.isdir(moved) else os.listdir(base)
    check(found == list(CARD_PICTURES), "the card's pictures in %s: %s" % (moved, found))
    check(os.listdir(on_card) == [], "the move left pictures on the card: %s" % os.listdir(on_card))
    h.click_control(client, click, PAGE + "CancelButton")
    h.wait_until(lambda: not visible(client, "ImageImportFrame"), 30, "the import dialog to close", process)


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    h.enable_device_check(folder)
    home = h.prepare_home(os.path.join(work, "on"))
    socket_path = os.path.join(work, "on", "gui.sock")
    mount = os.path.join(work, "card")
    process = h.start_program(folder, home, socket_path, prefix=with_card(mount, card_content(args, work)))
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)
        cameras(client, click, home, process)
        card(client, click, home, mount, process)
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def main():
    return h.test_main(run, prefix="woc-device-")


if __name__ == "__main__":
    sys.exit(main())
