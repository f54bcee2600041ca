"""The group headers of the picture views of the built program under an X server (with_xvfb.py), with
real X input only.

The customer's home holds a folder of three photos that the folder tree shows on opening. In the
organizer the grouping button's menu groups the pictures by "Year"; the prints page, opened
from the navigation bar, shows them in the same grouping. Both pages head the group alike, in the
skin's look: the strip above the first picture shows the background of the skin's standard picture
grid style in both (the screen's pixels), and neither shows the unskinned grid's blue band.

  group_headers_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import collections
import os
import re
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre  # noqa: E402
from organizer_test import check, holiday_program, text_of  # noqa: E402
from photobook_designer_test import screenshot  # noqa: E402
from prints_tree_drag_test import tree_node  # noqa: E402

BLUE_BAND = (0, 0, 255)


def view_cells(client, view):
    return [c for c in (client.find(view) or {}).get("cells", []) if c["file"]]


def header_colours(client, work, view, name):
    """The colour most of each screen row shows between the view's top and its first picture."""
    box = client.find(view)
    first = min(view_cells(client, view), key=lambda c: c["y"])
    check(first["y"] - box["y"] >= 20, "no room for a header above the first picture of %s: %s" % (view, first))
    pixels = screenshot(client, work, name)
    rows = set()
    for y in range(box["y"] + 2, first["y"] - 2):
        counts = collections.Counter(pixels[y][box["x"] + 2:box["x"] + box["width"] - 20])
        rows.add(counts.most_common(1)[0][0])
    return rows


def skin_header_colour(source_root):
    """The background of the skin's standard picture grid style, which heads the groups."""
    with open(os.path.join(source_root, "data", "Design.dat"), encoding="utf-8") as design:
        style = re.search(r'<imageview style="Standard"[^>]*?bg_color="#([0-9A-Fa-f]{6})"', design.read())
    check(style is not None, "no standard imageview style with a background in Design.dat")
    value = style.group(1)
    return tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))


def menu_entry(client, menu, caption):
    found = client.find(menu)
    for item in (found or {}).get("items", []) if found and found["visible"] else []:
        if item["text"] == caption:
            return item
    return None


def grouped(client, view):
    """True once the first picture sits below a header (its top lower than without grouping)."""
    cells = view_cells(client, view)
    return len(cells) == 3 and min(c["y"] for c in cells) - client.find(view)["y"] >= 20


def run(args, work):
    with holiday_program(args, work) as started:
        client, click, process = started.client, started.click, started.process

        # The organizer, grouped by directory from its grouping button's menu.
        organizer = "FrameOrganizing/ImageViewer"
        client.wait_visible("XNFAction_Organizing", 60, process)
        h.click_control(client, click, "XNFAction_Organizing")
        client.wait_visible("FrameOrganizing", 60, process)
        h.wait_until(lambda: len(view_cells(client, organizer)) == 3, 60, "the three photos in the organizer", process)
        h.click_control(client, click, "FrameOrganizing/GroupingButton")
        h.wait_until(lambda: menu_entry(client, "GroupButtonPopup", "Year") is not None, 30,
                     "the grouping menu", process)
        click(*centre(menu_entry(client, "GroupButtonPopup", "Year")))
        h.wait_until(lambda: grouped(client, organizer), 30, "the organizer's photos under a header", process)
        h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the organizer painted", process)
        in_organizer = header_colours(client, work, organizer, "organizer")

        # The prints page shows the same folder in the same grouping.
        prints = "FrameSetupPrints/ThumbImageView"
        h.click_control(client, click, "XNFAction_ViewGroup_Prints")
        client.wait_visible("FrameSetupPrints", 60, process)
        h.wait_until(lambda: tree_node(client, "Holiday") is not None, 60, "the folder in the prints page's tree",
                     process)
        click(*centre(tree_node(client, "Holiday")))
        h.wait_until(lambda: grouped(client, prints), 60, "the prints page's photos under a header", process)
        check(text_of(client, "FrameSetupPrints/GroupingButton") == "Year",
              "the prints page's grouping reads %r" % text_of(client, "FrameSetupPrints/GroupingButton"))
        h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the prints page painted", process)
        on_prints_page = header_colours(client, work, prints, "prints")

        header = skin_header_colour(args.source_root)
        for where, rows in (("organizer", in_organizer), ("prints page", on_prints_page)):
            check(BLUE_BAND not in rows, "the %s's header is the blue band: %s" % (where, rows))
            check(header in rows, "the %s's header is not the skin's %s: %s" % (where, header, rows))


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
