"""Photos dragged in from a file manager onto the organizer's picture view, on the built program
under an X server (with_xvfb.py): the organizer shows the customer's Pictures/Holiday folder
(three photos); two JPEGs of a folder outside it, dragged by woc_xdrag (the X drag-and-drop
protocol, as a file manager speaks it) from the navigation bar onto the free space of the picture
view, are moved into the shown folder (the same disc) and shown there; a third, dropped with
Ctrl held, is copied and stays where it was too. The test socket only finds controls and reads
what they hold; every step is real X input.

  organizer_drop_test.py --program PATH --source-root DIR --xdrag PATH [--xclick PATH]
"""

import os
import sys

sys.dont_write_bytecode = True  # the imported test leaves no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import xdotool  # noqa: E402
from organizer_test import PHOTOS, check, holiday_program, open_organizer, photo_count  # noqa: E402

DROPPED = ("kite.jpg", "pier.jpg")
COPIED = "sunset.jpg"


def shown(client):
    return sorted(os.path.basename(c["file"]) for c in client.find("ImageViewer")["cells"])


def run(args, work):
    outside = os.path.dirname(h.outside_photos(work, args.source_root, DROPPED + (COPIED,))[0])
    with holiday_program(args, work) as started:
        client, click, process, home = started.client, started.click, started.process, started.home
        photos = os.path.join(home, "Pictures", "Holiday")

        open_organizer(client, click, process)

        # From the navigation button into the free space at the bottom right of the picture view.
        nav, view = client.find("XNFAction_Organizing"), client.find("ImageViewer")
        start = (nav["x"] + nav["width"] // 2, nav["y"] + nav["height"] // 2)
        end = (view["x"] + view["width"] - 30, view["y"] + view["height"] - 30)
        check(not any(c["x"] <= end[0] < c["x"] + c["width"] and c["y"] <= end[1] < c["y"] + c["height"]
                      for c in view["cells"]), "a photo lies under the drop point")

        h.dropped(h.file_drag(args.xdrag, [os.path.join(outside, name) for name in DROPPED], start, end))
        h.wait_until(lambda: sorted(os.listdir(photos)) == sorted(PHOTOS + DROPPED), 30,
                     "the dropped photos in Holiday (it holds %s)" % os.listdir(photos), process)
        check(not any(os.path.exists(os.path.join(outside, name)) for name in DROPPED),
              "a photo moved from the same disc stayed behind")
        h.wait_until(lambda: shown(client) == sorted(PHOTOS + DROPPED), 30,
                     "the picture view to show them (it shows %s)" % shown(client), process)

        # With Ctrl held the drop copies.
        xdotool("keydown", "ctrl")
        try:
            h.dropped(h.file_drag(args.xdrag, [os.path.join(outside, COPIED)], start, end))
        finally:
            xdotool("keyup", "ctrl")
        h.wait_until(lambda: COPIED in os.listdir(photos), 30, "the copied photo in Holiday", process)
        check(os.path.exists(os.path.join(outside, COPIED)), "the photo dropped with Ctrl left its folder")
        h.wait_until(lambda: photo_count(client) == 6, 30, "six photos counted", process)


def main():
    return h.test_main(run, lambda parser: parser.add_argument("--xdrag", required=True))


if __name__ == "__main__":
    sys.exit(main())
