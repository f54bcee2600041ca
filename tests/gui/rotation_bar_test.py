"""The rotation bar of the photo organizer on the built program under an X server (with_xvfb.py),
with real X input only: a folder holding a photo whose camera stored it sideways (its EXIF
orientation says "turn a quarter clockwise", a demo lab sample) beside upright ones opens in the
organizer, whose bar above the photos offers "Auto-Rotation"; a click on it turns the sideways
photo's file upright (its width and height swap, its orientation mark goes) and leaves the others
as they were. One upright photo selected, the rotate-left button under the pictures turns its
file a quarter (width and height swap) and no other. The bar's close button closes it, keeps the
answer, and the pictures take its room. "Edit image" opens the picture editor on the selected photo,
whose Cancel leaves the file alone; with two photos selected it is idle. With none selected, "Add
to print order" asks whether to order all, and Yes puts the four in the cart. The test socket only finds controls and reads what they hold.

  rotation_bar_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import re
import struct
import sys

sys.dont_write_bytecode = True  # the imported test leaves no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from organizer_test import PHOTOS, check, holiday_program, open_organizer  # noqa: E402

SIDEWAYS = "Beach_02.jpg"  # a demo sample stored 640 x 480 with orientation 6
BAR = "FrameOrganizing/FrameImageRotationControl"


def jpeg_facts(path):
    """(width, height, EXIF orientation or None) of a JPEG file, as its markers say; None while
    the file is not a whole JPEG (being rewritten)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if data[:2] != b"\xff\xd8":
        return None
    orientation = None
    size = None
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        body = data[at + 4:at + 2 + length]
        if marker == 0xE1 and body[:6] == b"Exif\0\0":
            orientation = exif_orientation(body[6:])
        elif marker in (0xC0, 0xC1, 0xC2) and len(body) >= 5:
            height, width = struct.unpack(">HH", body[1:5])
            size = (width, height)
        if marker == 0xDA:
            break
        at += 2 + length
    if size is None or not data.rstrip(b"\0").endswith(b"\xff\xd9"):
        return None
    return size + (orientation,)


def exif_orientation(tiff):
    """The orientation entry (0x112) of the first image directory, or None."""
    if len(tiff) < 8 or tiff[:2] not in (b"II", b"MM"):
        return None
    order = "<" if tiff[:2] == b"II" else ">"
    first = struct.unpack(order + "I", tiff[4:8])[0]
    if first + 2 > len(tiff):
        return None
    count = struct.unpack(order + "H", tiff[first:first + 2])[0]
    for index in range(count):
        entry = tiff[first + 2 + 12 * index:first + 14 + 12 * index]
        if len(entry) < 12:
            break
        tag = struct.unpack(order + "H", entry[:2])[0]
        if tag == 0x112:
            return struct.unpack(order + "H", entry[8:10])[0]
    return None


def run(args, work):
    sample = os.path.join(args.source_root, "data", "Samples", "Pictures", SIDEWAYS)
    before = jpeg_facts(sample)
    check(before == (640, 480, 6), "the sample %s is no longer a sideways 640 x 480 photo: %s" % (SIDEWAYS, before))
    with holiday_program(args, work, extra=[sample]) as started:
        client, click, process, home = started.client, started.click, started.process, started.home
        photos = os.path.join(home, "Pictures", "Holiday")
        upright = {name: h.content_of(os.path.join(photos, name)) for name in PHOTOS}

        open_organizer(client, click, process, len(PHOTOS) + 1)

        # The bar comes once the view read the orientation marks: with a sideways photo it offers
        # Auto-Rotation.
        client.wait_visible(BAR + "/AutoRotateButton", 60, process)
        h.click_control(client, click, BAR + "/AutoRotateButton")
        turned = os.path.join(photos, SIDEWAYS)
        h.wait_until(lambda: (jpeg_facts(turned) or (0, 0, 0))[:2] == (480, 640), 60,
                     "the sideways photo turned upright", process)
        facts = jpeg_facts(turned)
        check(facts[2] in (None, 1), "the turned photo still says orientation %s" % facts[2])
        for name, content in upright.items():
            check(h.content_of(os.path.join(photos, name)) == content, "the upright photo %s was changed" % name)
        h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program to be idle", process)
        shown = [w["name"] for w in client.request(cmd="windows")["windows"] if w["visible"]]
        check(shown == ["MainForm"], "windows in the way: %s" % shown)

        # One upright photo selected, the button under the pictures turns it a quarter to the left:
        # its file stands upright (width and height swap), the others stay as they were.
        turned_now = os.path.join(photos, PHOTOS[1])
        width, height, _ = jpeg_facts(turned_now)
        others = {name: h.content_of(os.path.join(photos, name)) for name in (PHOTOS[0], PHOTOS[2], SIDEWAYS)}
        cell = next(c for c in client.find("ImageViewer")["cells"] if os.path.basename(c["file"]) == PHOTOS[1])
        click(*h.centre(cell))
        h.wait_until(lambda: [os.path.basename(c["file"]) for c in client.find("ImageViewer")["cells"] if c["selected"]]
                     == [PHOTOS[1]], 30, "%s alone selected" % PHOTOS[1], process)
        h.wait_until(lambda: (client.find("RotateLeftButton") or {}).get("enabled"), 30, "an enabled rotate left",
                     process)
        h.click_control(client, click, "RotateLeftButton")
        h.wait_until(lambda: (jpeg_facts(turned_now) or (0, 0))[:2] == (height, width), 60,
                     "%s turned to %dx%d (it is %s)" % (PHOTOS[1], height, width, jpeg_facts(turned_now)), process)
        h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program to be idle", process)
        for name, content in others.items():
            check(h.content_of(os.path.join(photos, name)) == content, "the unselected photo %s was changed" % name)

        # The bar's close button closes it for good (the answer is kept) and the pictures take its room.
        panel = "FrameOrganizing/InfoBarPlaceholderPanel"
        top = client.find("ImageViewer")["y"]
        h.click_control(client, click, BAR + "/HideBarButton")
        h.wait_until(lambda: not (client.find(panel) or {}).get("visible"), 30, "the bar to close", process)
        h.wait_until(lambda: client.find("ImageViewer")["y"] < top, 30, "the pictures to take the bar's room", process)
        registry = os.path.join(home, ".config", "photoorder", "registry.ini")
        h.wait_until(lambda: re.search(r"^\S*ImageView(Exif)?RotationInfoBar\S*=1$", h.content_of(registry).decode("utf-8"),
                                       re.MULTILINE), 30,
                     "the closed bar's answer kept (%s)" % h.content_of(registry).decode("utf-8"), process)

        # "Edit image" opens the picture editor on the one selected photo; Cancel leaves the file
        # as it was. With a second photo selected (Ctrl and a click) there is nothing to edit.
        before = h.content_of(turned_now)
        h.wait_until(lambda: (client.find("EditButton") or {}).get("enabled"), 30, "an enabled Edit image", process)
        h.click_control(client, click, "EditButton")
        client.wait_visible("EditPictureDialog_3", 60, process)
        h.wait_until(lambda: (client.find("EditPictureDialog_3/CancelButton") or {}).get("enabled"), 60,
                     "the editor ready", process)
        h.click_control(client, click, "EditPictureDialog_3/CancelButton")
        h.wait_until(lambda: not (client.find("EditPictureDialog_3") or {}).get("visible"), 30, "the editor to close",
                     process)
        check(h.content_of(turned_now) == before, "the editor's Cancel changed the photo")
        other = next(c for c in client.find("ImageViewer")["cells"] if os.path.basename(c["file"]) == PHOTOS[0])
        h.xdotool("mousemove", "--sync", *h.centre(other))
        h.xdotool("keydown", "ctrl", "click", "1", "keyup", "ctrl")
        h.wait_until(lambda: sum(c["selected"] for c in client.find("ImageViewer")["cells"]) == 2, 30,
                     "two photos selected", process)
        h.wait_until(lambda: not client.find("EditButton")["enabled"], 30, "Edit image idle with two photos", process)

        # Nothing selected (a click beside the photos), "Add to print order" asks whether to order
        # all of them; Yes puts the four in the cart.
        viewer = client.find("ImageViewer")
        click(viewer["x"] + viewer["width"] - 20, viewer["y"] + viewer["height"] - 20)
        h.wait_until(lambda: not any(c["selected"] for c in client.find("ImageViewer")["cells"]), 30,
                     "no photo selected", process)
        h.click_control(client, click, "OrderButton")
        client.wait_visible("FormInfoBox", 30, process)
        question = (client.find("FormInfoBox/Browser") or {}).get("text") or ""
        check("put all" in question, "the question reads %r" % question)
        h.click_control(client, click, "FormInfoBox/YesButton")
        client.wait_visible("FrameSetupPrints", 60, process)
        h.wait_until(lambda: ((client.find("PriceLabel") or {}).get("text") or "").startswith("Sum: 4 "), 60,
                     "the four photos as prints (%r)" % (client.find("PriceLabel") or {}).get("text"), process)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
