"""The photo book page's controls and menu entries of the editor's actions that had none, with real
mouse and keys, on the built program under an X server (with_xvfb.py), on the demo photo book
handed over by a second start (the lab letting the customer's own photos be backgrounds):

  step                                              what the page shows afterwards
  the photos tab on the book's folder of photos     "3 photos" under them; a click on one: "1 photo"
  "Add photos" with one photo selected              that photo on the empty last page; Ctrl+Z back
  "Add all"                                         all of them on that page; Ctrl+Z back
  a photo's menu, "Insert picture as background"    the page's print area shows it as background;
                                                    Ctrl+Z back
  a frame's menu, "Frame shape", each shape         a circle and a square are as wide as high,
                                                    an ellipse and a circle round; Ctrl+Z back
  a page's menu, "Fix template"                     "Fix template" checked, no field can be inserted
                                                    ("Insert text field" disabled); again: unchecked,
                                                    fields can be inserted
  an effect's menu, "Apply Deco to all photos of    every frame of the area wears the effect; Ctrl+Z
  page"                                             back
  the layouts' menu of a photo book                 no "Apply layout" (the sides' entries instead)
  the footer's arrows                               the next page, then the page before
  the title line                                    the book's name whole, the price beside it only
                                                    in the room the title leaves (PriceLabel2)

No sanitizer report. The test socket only finds controls and reads what they hold.

  photobook_actions_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import re
import shutil
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, xdotool  # noqa: E402
from photobook_drag_test import wait_idle  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402
from photobook_pages_test import choose, designer, free_spot, page_menu, point_to, show_page, strip, undo  # noqa: E402

VIEW = "FramePhotoBook/MyPicImageView"


def own_pictures_as_backgrounds(folder):
    """The lab's switch that offers the customer's own photos as backgrounds, on."""
    path = os.path.join(folder, "Data", "AppIni.dat")
    with open(path, encoding="utf-8") as f:
        settings = f.read()
    switch = '<value id="pb_ownpictures_asbackgrounds">false</value>'
    check(switch in settings, "the demo settings changed their own-background switch")
    with open(path, "w", encoding="utf-8") as f:
        f.write(settings.replace(switch, switch.replace("false", "true")))


def cells(client):
    return [c for c in (client.find(VIEW) or {}).get("cells", []) if c["file"]]


def shown_photos(client):
    return sorted(os.path.basename(f["file"]) for f in designer(client, "frames") if f["file"])


def menu_items(client, menu):
    return {i["name"]: i for i in client.find(menu)["items"] if i["name"]}


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to click and to type")
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    own_pictures_as_backgrounds(folder)
    home = h.prepare_home(os.path.join(work, "on"))
    with h.running_program(args, folder, home, os.path.join(work, "on", "gui.sock")) as started:
        client, click, process = started.client, started.click, started.process
        h.open_document(folder, home, started.socket_path, "DemoPhotoBook.pbf")
        client.wait_visible("ProductDesigner", 60, process)
        h.wait_until(lambda: text_of(client, "PageNameLabel") == "Cover", 30, "the cover in the designer", process)
        h.wait_until(lambda: len(strip(client)["items"]) > 8, 30, "the page strip", process)
        wait_idle(client, process)

        # The title line names the book whole; the price takes only the room the title leaves at its
        # end (the demo book's name and price fill more than the line of this window: the price is
        # the tool column's then).
        price = h.wait_until(lambda: text_of(client, "PriceLabel"), 30, "the book's price in the tool column", process)
        check(re.search(r"\d", price), "the tool column's price reads %r" % price)
        title = client.find("ECLabel1")
        check(title["text"] == "Photo book A4 landscape - DemoPhotoBook.pbf", "the title reads %r" % title["text"])
        beside = client.find("PriceLabel2")
        check(not beside["visible"] or (beside["text"] == price and beside["x"] >= title["x"] + title["width"]),
              "the price beside the title: %s, the title: %s" % (beside, title))

        # The footer's arrows step through the pages.
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") != "Cover", 30, "the page after the cover", process)
        after = text_of(client, "PageNameLabel")
        h.click_control(client, click, "PreviousPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") == "Cover", 30, "the cover again (from %r)" % after,
                     process)

        # The photos tab on the folder of the book's photos; the count under them.
        last = [i["text"] for i in strip(client)["items"]][-2]
        show_page(client, click, last, process)
        check(shown_photos(client) == [], "the last double page is not empty: %s" % shown_photos(client))
        h.click_control(client, click, "PicturesTabButton")
        h.wait_until(lambda: len(cells(client)) >= 2, 60, "the book's photos in the picture view", process)
        wait_idle(client, process)
        every = sorted(os.path.basename(c["file"]) for c in cells(client))
        h.wait_until(lambda: text_of(client, "SelectionCountLabel") == "%d photos" % len(every), 30,
                     "\"%d photos\" (it reads %r)" % (len(every), text_of(client, "SelectionCountLabel")), process)
        check(text_of(client, "AddImagesButton") == "Add photos" and text_of(client, "SelectAllImagesButton") == "Add all",
              "the add buttons read %r and %r" % (text_of(client, "AddImagesButton"),
                                                 text_of(client, "SelectAllImagesButton")))
        first = min(cells(client), key=lambda c: (c["y"], c["x"]))
        click(*centre(first))
        h.wait_until(lambda: text_of(client, "SelectionCountLabel") == "1 photo", 30, "\"1 photo\"", process)

        # "Add photos" takes the selected one, "Add all" both.
        steps = [("AddImagesButton", [os.path.basename(first["file"])]), ("SelectAllImagesButton", every)]
        for button, wanted in steps:
            h.click_control(client, click, button)
            h.wait_until(lambda: shown_photos(client) == wanted, 60,
                         "%s to put %s on the page (it shows %s)" % (button, wanted, shown_photos(client)), process)
            wait_idle(client, process)
            undo(client, process, lambda: shown_photos(client) == [], "empty the page again after %s" % button)

        # A photo's menu: the customer's own photo as the page's background.
        def backgrounds():
            return [os.path.basename(p["background"]) for p in designer(client, "prints")]
        before = backgrounds()
        point_to(*centre(first))
        xdotool("click", "3")
        choose(client, process, "ThumbPopupMenu", "ActionTransferPicToBkGnd")
        h.wait_until(lambda: os.path.basename(first["file"]) in backgrounds(), 30,
                     "the photo as the page's background (%s)" % backgrounds(), process)
        undo(client, process, lambda: backgrounds() == before, "take the background away")

        # A frame's shape from its menu: each shape, undone.
        show_page(client, click, "6 + 7", process)
        frame = [f for f in designer(client, "frames") if f["file"]][0]
        shapes = [("CircularShapeMenuItem", True, True), ("EllipticShapeMenuItem", True, False),
                  ("SquareShapeMenuItem", False, True)]
        for entry, round_, square in shapes:
            spot = centre(frame)
            page_menu(client, process, spot, entry, submenu="Frame shape")

            def changed():
                now = [f for f in designer(client, "frames") if f["file"] == frame["file"]]
                return now and now[0]["round"] == round_ and (abs(now[0]["width"] - now[0]["height"]) <= 2) == square
            h.wait_until(changed, 30, "the frame's shape after %s: %s" % (entry, designer(client, "frames")), process)
            # Undone, the frame has its shape, size, place and photo back, and stays selected: the
            # step's element is selected again, as the customer had it when choosing the shape.
            undo(client, process, lambda: [dict(f, selected=False) for f in designer(client, "frames")
                                           if f["file"] == frame["file"]][0] == dict(frame, selected=False),
                 "the frame's shape back after %s" % entry)
            now = [f for f in designer(client, "frames") if f["file"] == frame["file"]][0]
            check(now["selected"], "the frame is not selected after the undo of %s: %s" % (entry, now))

        # A page's menu: "Fix template" fixes the pages' templates (no fields can be inserted),
        # a second time frees them again.
        area = min(designer(client, "prints"), key=lambda p: p["x"])
        spot = free_spot(client, area)
        for checked_before in (False, True):
            point_to(*spot)
            xdotool("click", "3")
            opened = client.wait_visible("DesignerPopupMenu", 30, process)
            items = {i["name"]: i for i in opened["items"] if i["name"]}
            check("ActionLayoutFixed" in items and items["ActionLayoutFixed"].get("checked") == checked_before,
                  "\"Fix template\" is not %s: %s" % ("checked" if checked_before else "unchecked",
                                                      items.get("ActionLayoutFixed")))
            check(items["ActionTextInsertFromPopup"]["enabled"] != checked_before,
                  "\"Insert text field\" on a %s page: %s" % ("fixed" if checked_before else "free",
                                                             items["ActionTextInsertFromPopup"]))
            choose(client, process, "DesignerPopupMenu", "ActionLayoutFixed")

        # An effect's menu: the effect on every photo of the page's area.
        h.click_control(client, click, "DecoTabButton")
        client.wait_visible("DecoImageView", 30, process)
        decorations = h.wait_until(lambda: client.find("DecoImageView")["cells"], 60, "the effects", process)
        wait_idle(client, process)
        effects = [f["effect"] for f in designer(client, "frames")]
        point_to(*centre(decorations[0]))
        xdotool("click", "3")
        choose(client, process, "DecoPopupMenu", "ActionTransferDecoToPage")
        h.wait_until(lambda: all(f["effect"] for f in designer(client, "frames") if centre(f)[0] < area["x"] +
                                 area["width"]), 30, "an effect on every frame of the area", process)
        undo(client, process, lambda: [f["effect"] for f in designer(client, "frames")] == effects,
             "take the effects away")

        # A photo book's layouts are put on a side, never "applied" as a designed product's.
        h.click_control(client, click, "LayoutTabButton")
        client.wait_visible("LayoutImageView", 30, process)
        layouts = h.wait_until(lambda: client.find("LayoutImageView")["cells"], 60, "the layouts", process)
        wait_idle(client, process)
        point_to(*centre(layouts[0]))
        xdotool("click", "3")
        client.wait_visible("LayoutPopupMenu", 30, process)
        items = menu_items(client, "LayoutPopupMenu")  # the entries shown
        check("ActionTransferLayout" not in items and "ActionAssignLayoutLeft" in items,
              "the photo book's layout menu offers %s" % [i["text"] for i in items.values()])
        xdotool("key", "Escape")
        h.wait_until(lambda: not visible(client, "LayoutPopupMenu"), 30, "the layout menu to close", process)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
