"""Cameras and cards arriving at the built program under an X server (with_xvfb.py), driven with
real X input; the device detector's record is sent over the program's hand-off socket as the
detector sends it.

- A camera opens the picture import page in its dialog, whose question names the camera, with
  "Use from source" idle and nothing counted; the page's "Cancel" closes it; a second camera
  arriving later is named in its turn.
- A card (a file system of camera pictures mounted for the program alone) opens the page naming
  it and counting its pictures. "Help" opens the help on importing pictures. "Search" asks for
  the base folder in a folder dialog, into which the customer types a folder of the home.
  "Import" copies the card's pictures into a folder named after today's date (the target the
  page offers first) below the chosen base folder and ends on the closing page, whose "Order
  prints" link closes the dialog and opens the prints page on the new folder, its pictures
  shown there; the card keeps its pictures. The card arriving again: the page keeps the base
  folder; "Move to Target Folder" into a typed folder name with "?" and "*" moves the pictures
  off the card into a folder of that name with "_" in their place.
- The detector runs while the program runs (the program connects to it at the start and
  announces itself). A card it reports, taken with "Use from source": the button reads "Next",
  the folder choice is idle, the prints page's tree goes to the card, and "Next" shows the
  closing page with nothing copied. "Do not show this window again" tells the detector to end
  and stores the choice; unchecked, the program connects to it again; checked again, ends it.
No sanitizer report.

  import_device_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import socket
import struct
import subprocess
import sys
import threading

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
        # A camera is no drive: nothing to take from where it is, nothing counted.
        check(not client.find(PAGE + "UseImagesFromSourceCheckbox")["enabled"], "Use from source enabled for " + camera)
        check(text_of(client, PAGE + "ImageCountLabel") == "Files found: 0 (0.00 MB)",
              "the count for %s: %r" % (camera, text_of(client, PAGE + "ImageCountLabel")))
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


def card(client, click, home, mount, process, before_move):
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

    before_move()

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


FRAME_CLOSE, FRAME_RECORD, FRAME_ANNOUNCE = 16, 74, 1037


class Detector:
    """The device detector as the program meets it: listening on the detector socket of the
    program's runtime folder, where the program connects when the detector is to run and
    announces its hand-off; the detector sends device records over that connection and ends on
    the program's close frame. Here each connection's frames are kept for the test to read."""

    def __init__(self, runtime):
        self.path = os.path.join(runtime, "photoorder.devcheck")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(4)
        self.lock = threading.Lock()
        self.connections = []  # [socket, frame codes received, ended]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                peer, _ = self.server.accept()
            except OSError:
                return
            entry = [peer, [], False]
            with self.lock:
                self.connections.append(entry)
            threading.Thread(target=self.read, args=(entry,), daemon=True).start()

    def read(self, entry):
        buffer = b""
        while True:
            try:
                chunk = entry[0].recv(65536)
            except OSError:
                chunk = b""
            if not chunk:
                entry[2] = True
                return
            buffer += chunk
            while len(buffer) >= 8:
                code, length = struct.unpack("<II", buffer[:8])
                if len(buffer) < 8 + length:
                    break
                entry[1].append(code)
                buffer = buffer[8 + length:]

    def state(self):
        """(frame codes, ended) of each connection so far, oldest first."""
        with self.lock:
            return [(list(codes), ended) for _peer, codes, ended in self.connections]

    def send_card(self, drive):
        """A card's record over the newest connection, as the detector reports an arrival."""
        def short(text):
            return (bytes([len(text)]) + text).ljust(256, b"\0")
        record = short(drive) + short(b"") + struct.pack("<II", 0, 0) + short(b"JPG")
        with self.lock:
            peer = self.connections[-1][0]
        peer.sendall(struct.pack("<II", FRAME_RECORD, len(record)) + record)

    def close(self):
        self.server.close()
        with self.lock:
            for peer, _codes, _ended in self.connections:
                peer.close()


def registry_value(home, name):
    """A value of the program's registry section as its file holds it, or None."""
    path = os.path.join(home, ".config", "photoorder", "registry.ini")
    with open(path, encoding="utf-8") as registry:
        for line in registry:
            key, _, value = line.strip().partition("=")
            if key.replace("%20", " ").endswith("\\" + name):
                return value
    return None


def from_source(client, click, home, mount, detector, process):
    """The card reported by the detector; "Use from source" takes the pictures where they are: the
    button reads "Next", the folder choice is idle, the prints page's folder tree goes to the
    card, and "Next" ends on the closing page without copying anything."""
    base = os.path.join(home, "Pictures", "Imports")
    before = sorted(os.listdir(base))
    detector.send_card(mount.encode())
    client.wait_visible("ImageImportFrame", 60, process)
    h.wait_until(lambda: (text_of(client, PAGE + "ImageCountLabel") or "").startswith("Files found: 3 "), 60,
                 "the card's three pictures counted", process)
    check(text_of(client, PAGE + "OKButton") == "Import", "the button reads %r" % text_of(client, PAGE + "OKButton"))
    # On its caption (the button takes clicks on its mark and caption only).
    radio = client.find(PAGE + "UseImagesFromSourceCheckbox")
    click(radio["x"] + 40, radio["y"] + radio["height"] // 2)
    h.wait_until(lambda: (client.find(PAGE + "UseImagesFromSourceCheckbox") or {}).get("checked"), 30,
                 "Use from source chosen (%s)" % client.find(PAGE + "UseImagesFromSourceCheckbox"), process)
    h.wait_until(lambda: text_of(client, PAGE + "OKButton") == "Next", 30,
                 "the button to read Next (%r)" % text_of(client, PAGE + "OKButton"), process)
    for name in ("BaseFolderEdit", "TargetFolderCombo", "ChangeFolderButton"):
        check(not client.find(PAGE + name)["enabled"], name + " stays enabled with Use from source")
    h.wait_until(lambda: text_of(client, "FrameSetupPrints/TreeView") == os.path.basename(mount), 30,
                 "the prints page's tree on the card (%r)" % text_of(client, "FrameSetupPrints/TreeView"), process)
    h.click_control(client, click, PAGE + "OKButton")
    client.wait_visible(PAGE + "XNFAction_ViewGroup_Prints", 60, process)
    check(sorted(os.listdir(base)) == before, "Use from source copied: %s" % os.listdir(base))
    h.click_control(client, click, PAGE + "CancelButton")
    h.wait_until(lambda: not visible(client, "ImageImportFrame"), 30, "the import dialog to close", process)


def not_again(client, click, mount, home, detector, process):
    """"Do not show this window again" ends the detector, so no further card shows the page, and
    keeps that for the next start; unchecked, the detector is connected again."""
    detector.send_card(mount.encode())
    client.wait_visible("ImageImportFrame", 60, process)
    box = PAGE + "SupressFormCheckBox"
    # (checked, the detector's connections then: frames and whether each ended, the stored state)
    for checked, connections, stored in (
            (True, [([FRAME_ANNOUNCE, FRAME_CLOSE], True)], "0"),
            (False, [([FRAME_ANNOUNCE, FRAME_CLOSE], True), ([FRAME_ANNOUNCE], False)], "1"),
            (True, [([FRAME_ANNOUNCE, FRAME_CLOSE], True)] * 2, "0")):
        h.click_control(client, click, box)
        h.wait_until(lambda: (client.find(box) or {}).get("checked") == checked, 30, "the box checked %s" % checked,
                     process)
        h.wait_until(lambda: detector.state() == connections, 30, "the detector's connections %s (they are %s)"
                     % (connections, detector.state()), process)
        h.wait_until(lambda: registry_value(home, "DD State") == stored, 30, "the stored state %s (%s)"
                     % (stored, registry_value(home, "DD State")), process)
    h.click_control(client, click, PAGE + "CancelButton")
    h.wait_until(lambda: not visible(client, "ImageImportFrame"), 30, "the import dialog to close", process)


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    h.enable_device_check(folder)
    home = h.prepare_home(os.path.join(work, "on"))
    # The detector is to run while the program runs; it listens in a runtime folder of the run's own.
    with open(os.path.join(home, ".config", "photoorder", "registry.ini"), "a", encoding="utf-8") as registry:
        registry.write("DemoLab\\PhotoOrder\\DD%20State=1\n")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    detector = Detector(runtime)
    socket_path = os.path.join(work, "on", "gui.sock")
    mount = os.path.join(work, "card")
    prefix = ["env", "XDG_RUNTIME_DIR=" + runtime, *with_card(mount, card_content(args, work))]
    process = h.start_program(folder, home, socket_path, prefix=prefix)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        h.wait_until(lambda: detector.state() == [([FRAME_ANNOUNCE], False)], 60,
                     "the program to announce itself to the detector (%s)" % detector.state(), process)
        click = h.clicker(args.xclick)
        cameras(client, click, home, process)
        card(client, click, home, mount, process,
             lambda: from_source(client, click, home, mount, detector, process))
        not_again(client, click, mount, home, detector, process)
        client.close()
    finally:
        errors = h.stop_program(process)
        detector.close()
    h.check_clean_end(process, errors)


def main():
    return h.test_main(run, prefix="woc-device-")


if __name__ == "__main__":
    sys.exit(main())
