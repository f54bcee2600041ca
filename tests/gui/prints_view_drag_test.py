"""The prints page's picture view of the built program under an X server (with_xvfb.py), with real X
input only.

The customer's home holds a folder of three photos that the folder tree shows on opening (the folder
the customer had open last time). On the prints page:
- every photo's hint tells its file size, and no photo carries the used mark yet;
- Alt with a click on a photo opens the large preview, titled "Preview", on that photo; a click on
  another photo makes the open preview follow it; a second photo added with Ctrl closes it; the
  count below the photos reads all of them, then the selected ones;
- photos pressed in the picture view and dragged into the prints box become prints (the price
  line counts them); each ordered photo then carries the used mark and its hint says where it is
  used, the others do not.

  prints_view_drag_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, drag, xdotool  # noqa: E402
from organizer_test import PHOTOS, check, holiday_program, text_of  # noqa: E402
from prints_tree_drag_test import tree_node  # noqa: E402

VIEW = "FrameSetupPrints/ThumbImageView"


def cells(client):
    view = client.find(VIEW)
    return [c for c in (view or {}).get("cells", []) if c["file"]]


def cell_of(client, photo):
    for cell in cells(client):
        if os.path.basename(cell["file"]) == photo:
            return cell
    raise h.HarnessError("no photo %s in the picture view" % photo)


def preview(client):
    """The large preview window when it is shown, else None."""
    for window in client.request(cmd="windows")["windows"]:
        if window["name"] == "PicPreview" and window["visible"]:
            return window
    return None


def shows(client, photo):
    window = preview(client)
    return window is not None and os.path.basename(window.get("file", "")) == photo


def with_key(modifier, point):
    xdotool("mousemove", "--sync", *point)
    xdotool("keydown", modifier)
    try:
        xdotool("click", "1")
    finally:
        xdotool("keyup", modifier)


# The drags into the prints box: the photo pressed, the photos then ordered, the price line's count.
DRAGS = (
    (PHOTOS[2], (PHOTOS[1], PHOTOS[2]), 2),  # a press on one of two selected photos drags both
    (PHOTOS[0], (PHOTOS[0], PHOTOS[1], PHOTOS[2]), 3),  # a press on an unselected photo drags it alone
)


def run(args, work):
    with holiday_program(args, work) as started:
        client, click, process = started.client, started.click, started.process

        client.wait_visible("XNFAction_ViewGroup_Prints", 60, process)
        h.click_control(client, click, "XNFAction_ViewGroup_Prints")
        client.wait_visible("FrameSetupPrints", 60, process)
        client.wait_visible("PriceLabel", 30, process)
        h.wait_until(lambda: tree_node(client, "Holiday") is not None, 60, "the folder of last time in the tree",
                     process)
        click(*centre(tree_node(client, "Holiday")))
        h.wait_until(lambda: len(cells(client)) == 3, 60, "the three photos in the picture view", process)
        for cell in cells(client):
            check("File size: " in cell["hint"], "no file size in the hint %r" % cell["hint"])
            check(not cell["usedMark"], "%s is marked used before any print" % cell["file"])

        # Alt and a click: the large preview of that photo; it follows a click on another photo
        # and closes when a second photo joins the selection.
        check(text_of(client, "FrameSetupPrints/SelectionCountLabel") == "3 photos",
              "the count reads %r for no selection" % text_of(client, "FrameSetupPrints/SelectionCountLabel"))
        with_key("alt", centre(cell_of(client, PHOTOS[0])))
        h.wait_until(lambda: shows(client, PHOTOS[0]), 30, "the preview of %s" % PHOTOS[0], process)
        check(text_of(client, "FrameSetupPrints/SelectionCountLabel") == "1 photo",
              "the count reads %r for one photo" % text_of(client, "FrameSetupPrints/SelectionCountLabel"))
        check(preview(client)["title"] == "Preview", "the preview's title is %r" % preview(client)["title"])
        click(*centre(cell_of(client, PHOTOS[1])))
        h.wait_until(lambda: shows(client, PHOTOS[1]), 30, "the preview following to %s" % PHOTOS[1], process)
        with_key("ctrl", centre(cell_of(client, PHOTOS[2])))
        h.wait_until(lambda: preview(client) is None, 30, "the preview closed for two photos", process)
        check(text_of(client, "FrameSetupPrints/SelectionCountLabel") == "2 photos",
              "the count reads %r for two photos" % text_of(client, "FrameSetupPrints/SelectionCountLabel"))

        for pressed, ordered, count in DRAGS:
            drag(centre(cell_of(client, pressed)), centre(client.find("VirtualScrollBox")))
            h.wait_until(lambda: (text_of(client, "PriceLabel") or "").startswith("Sum: %d " % count), 60,
                         "%d prints in the price line (it reads %r)" % (count, text_of(client, "PriceLabel")),
                         process)
            h.wait_until(lambda: all(cell_of(client, p)["usedMark"] == (p in ordered) for p in PHOTOS), 30,
                         "the used marks on exactly %s" % (ordered,), process)
            for photo in ordered:
                hint = cell_of(client, photo)["hint"]
                check("Used on" in hint, "the hint of %s names no use: %r" % (photo, hint))


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
