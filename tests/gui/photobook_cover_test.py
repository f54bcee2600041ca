"""The cover colour of the demo photo book with real mouse and keys, on the built program under an
X server (with_xvfb.py): on the cover, the colours tab shows the lab's cover colours; one pressed
and dragged onto the cover gives the cover that colour (most of the designer's cover shows the
swatch's colours); Ctrl+Z gives the cover its old colour back; on the cover layouts tab a layout right-clicked
offers "Insert cover layout", which lays the cover out anew, and Ctrl+Z gives the cover its frames
back; no sanitizer report.
The test socket only finds controls, reads what they hold and takes screenshots.

  photobook_cover_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, drag, xdotool  # noqa: E402
from photobook_designer_test import region, screenshot, wait_idle  # noqa: E402
from photobook_drag_test import frames  # noqa: E402
from photobook_page_test import check, text_of  # noqa: E402


def coarse(pixel):
    return (pixel[0] // 24, pixel[1] // 24, pixel[2] // 24)


def commonest(rows):
    """The most frequent colour of the pixels, coarsely told."""
    counts = {}
    for row in rows:
        for p in row:
            counts[coarse(p)] = counts.get(coarse(p), 0) + 1
    return max(counts, key=counts.get)


def share_in(rows, colours):
    """The share of the pixels whose coarse colour is one of the colours."""
    total = inside = 0
    for row in rows:
        for p in row:
            total += 1
            inside += coarse(p) in colours
    return inside / total if total else 0.0


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to drag and to type")
    with h.demo_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        wait_idle(client, process)
        check(text_of(client, "PageNameLabel") == "Cover", "the designer does not show the cover")

        # The colours tab of the cover.
        h.click_control(client, click, "CoverBkgndTabButton")
        client.wait_visible("CoverBkImageView", 30, process)
        h.wait_until(lambda: len(client.find("CoverBkImageView")["cells"]) > 1, 60, "the cover colours", process)
        wait_idle(client, process)

        page = client.find("PageArea")
        shot = screenshot(client, work, "before")
        old = commonest(region(shot, page))
        # The swatch least like the cover's colour.
        cells = [c for c in client.find("CoverBkImageView")["cells"] if c["width"] > 8 and c["height"] > 8]
        check(cells, "the colours tab shows no swatch")

        def swatch(cell):
            """The colours of the middle of the swatch's picture with their shares."""
            x, y = centre(cell)
            half = min(cell["width"], cell["height"]) // 6
            counts = {}
            for row in shot[y - half:y + half]:
                for p in row[x - half:x + half]:
                    counts[coarse(p)] = counts.get(coarse(p), 0) + 1
            return {colour: n / sum(counts.values()) for colour, n in counts.items()}

        def distance(cell):
            mine = max(swatch(cell), key=swatch(cell).get)
            return sum(abs(a - b) for a, b in zip(mine, old))
        cell = max(cells, key=distance)
        # The swatch's own colours: those of a twentieth of its middle or more.
        colours = {colour for colour, share in swatch(cell).items() if share >= 0.05}
        check(old not in colours, "the swatch shares the cover's colour %s" % (old,))

        # Dragged onto the middle of the cover: most of the cover shows the swatch's colours.
        drag(centre(cell), centre(page))

        def now():
            return region(screenshot(client, work, "now"), client.find("PageArea"))
        def coloured(rows):
            return share_in(rows, colours) > 0.5 and commonest(rows) in colours
        h.wait_until(lambda: coloured(now()), 60, "the cover in the dragged colour", process)
        wait_idle(client, process)

        # Ctrl+Z: the cover in its old colour, none of the swatch's left.
        xdotool("key", "--clearmodifiers", "ctrl+z")
        def uncoloured(rows):
            return commonest(rows) == old and share_in(rows, colours) < 0.02
        h.wait_until(lambda: uncoloured(now()), 60, "Ctrl+Z to give the cover its old colour back", process)

        # The cover layouts tab: a layout right-clicked offers "Insert cover layout", which lays
        # the cover out anew; Ctrl+Z gives the cover its frames back.
        wait_idle(client, process)
        h.click_control(client, click, "CoverLayoutTabButton")
        client.wait_visible("CoverLayoutImageView", 30, process)
        h.wait_until(lambda: len(client.find("CoverLayoutImageView")["cells"]) > 1, 60, "the cover layouts", process)
        wait_idle(client, process)

        def boxes():
            return [(f["x"], f["y"], f["width"], f["height"]) for f in frames(client)]
        before = boxes()
        layout = client.find("CoverLayoutImageView")["cells"][-1]
        xdotool(*h.move_to(*centre(layout)), "click", "3")
        menu = client.wait_visible("CoverLayoutPopupMenu", 30, process)
        items = [i for i in menu["items"] if i["text"].replace("&", "") == "Insert cover layout"]
        check(items and items[0]["enabled"], "no enabled \"Insert cover layout\" in %s" % menu["items"])
        click(*centre(items[0]))
        h.wait_until(lambda: boxes() != before, 30, "the cover laid out anew (it keeps %s)" % before, process)
        wait_idle(client, process)
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: boxes() == before, 30, "Ctrl+Z to give the cover its frames back", process)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
