"""The photo book page's object tools, template menus and keys with real mouse and keys, on the
built program under an X server (with_xvfb.py), on the demo photo book handed over by a second
start (the program in debug mode, which offers the reduced save):

  step                                            what the page shows afterwards
  the cover's title, tab "Text", bigger/smaller   the title's font size steps up, then down;
                                                  Ctrl+Z until the first size is back
  a frame, tab "Frame", smaller/down/right/bigger the frame shrunk, moved and grown (the tab stays
                                                  shown); Ctrl+Z until its place is back
  the frame, tab "Photo", zoom in/down/right/out  the photo zoomed and moved in its frame, the frame
                                                  unmoved; Ctrl+Z until the photo's place is back
  "Add text" on a left page, the text, "Delete"   the text frame gone; Ctrl+Z gives it back
  an effect double-clicked, "Remove effect"       the selected photo wears the effect, then none
  Ctrl+A in the designer; in the picture view     the picture view's selection kept; all selected
  Ctrl+S in the designer                          every frame of the print area selected
  F5 in the picture view                          a photo put into its folder meanwhile shows
  a background's menu, "Apply to all pages"       every page has that background, the cover not
  the layout filter's "All", a layout's menu,     every page from the shown one with print areas
  "Apply to all following pages", OK              like it has its frames where it has them
  Save menu, "Save[RED.]", then "Load..."         a book written with its pictures; loading it
                                                  warns that it is made for printing and shows
                                                  as many pages
  Ctrl+O on a selected picture                    the preview window shows that picture

No sanitizer report. The test socket only finds controls and reads what they hold.

  photobook_objects_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import contextlib
import os
import shutil
import sys
import types

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, xdotool  # noqa: E402
from photobook_drag_test import frames, wait_idle  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402
from photobook_tools_test import answer_file_dialog, choose_in_menu, strip_count  # noqa: E402


@contextlib.contextmanager
def debug_book_program(args, work):
    """The demo photo book opened as in gui_harness.demo_book_program, the program in debug mode
    (its data's Debug.cfg switch on), whose notice at the start is confirmed first. Afterwards the
    program is asked to end; an unclean end fails."""
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    debug_cfg = os.path.join(folder, "Debug.cfg")
    with open(debug_cfg, encoding="utf-8") as f:
        lines = [line for line in f.read().splitlines() if not line.startswith("DebugMode=")]
    with open(debug_cfg, "w", encoding="utf-8") as f:
        f.write("\n".join(lines + ["DebugMode=1"]) + "\n")
    home = h.prepare_home(os.path.join(work, "on"))
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    run = types.SimpleNamespace(folder=folder, home=home, socket_path=socket_path, process=process)
    try:
        run.client = client = h.Client(socket_path, process=process)
        run.click = h.clicker(args.xclick)
        client.wait_visible("FormInfoBox", 120, process)
        h.wait_until(lambda: [t for t in client.request(cmd="texts")["texts"] if "DebugMode" in t["text"]], 30,
                     "the notice of the debug mode", process)
        h.click_control(client, run.click, "FormInfoBox/OKButton")
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        run.book = os.path.join(folder, "Data", "Documents", "DemoPhotoBook.pbf")
        h.open_document(folder, home, socket_path, os.path.basename(run.book))
        client.wait_visible("FramePhotoBook", 60, process)
        client.wait_visible("ProductDesigner", 30, process)
        h.wait_until(lambda: text_of(client, "PageNameLabel") == "Cover", 30, "the cover in the designer", process)
        yield run
        client.close()
    except BaseException:
        # What the program wrote before it failed or ended goes with the failure.
        ended = process.poll() is not None
        errors = h.stop_program(process)
        print("the program's standard error%s:\n%s" % (" (it had ended)" if ended else "", errors[-6000:]),
              flush=True)
        raise
    errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def designer(client, kind):
    return [f for f in client.find("ProductDesigner").get(kind, []) if f.get("visible", True) and f["width"] > 10
            and f["height"] > 10]


def selected(client, kind):
    chosen = [f for f in designer(client, kind) if f.get("selected")]
    return chosen[0] if len(chosen) == 1 else None


def rect(item):
    return (item["x"], item["y"], item["width"], item["height"])


def press(client, click, name, process):
    h.wait_until(lambda: (client.find(name) or {}).get("enabled") and visible(client, name), 30,
                 "%s enabled" % name, process)
    h.click_control(client, click, name)


def click_at(x, y, button=1):
    xdotool(*h.move_to(x, y), "click", str(button))


def select_item(client, item, kind, process):
    """A click on the frame or text selects it alone."""
    click_at(*centre(item))
    return h.wait_until(lambda: (lambda s: s if s and abs(s["x"] - item["x"]) < 3 and abs(s["y"] - item["y"]) < 3
                                 else None)(selected(client, kind)),
                        30, "the clicked %s selected" % kind[:-1], process)


def go_to_page(client, click, name, process, order=()):
    """Steps with the next-page button, or back with the previous-page one towards the cover or
    a page earlier in the given order of pages, until the designer shows the named page."""
    for _ in range(60):
        shown = text_of(client, "PageNameLabel")
        if shown == name:
            wait_idle(client, process)
            return
        back = name == "Cover" or (name in order and shown in order and order.index(shown) > order.index(name))
        h.click_control(client, click, "PreviousPageButton" if back else "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") != shown, 30, "the page beside %r" % shown, process)
    raise h.HarnessError("no page %r" % name)


def undo_until(client, reading, first, process, most=6):
    """Ctrl+Z, one step at a time, until the reading is what it was first."""
    for _ in range(most):
        if reading() == first:
            return
        before = reading()
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: reading() != before, 30, "Ctrl+Z to take a step back", process)
        wait_idle(client, process)
    check(reading() == first, "Ctrl+Z did not give back %r: %r" % (first, reading()))


# The object pages: (tab, selected kind, reading of the selected element, tool steps). Each step is
# a button and how the reading compares after it with the reading before.
def grows(index):
    return lambda old, new: new[index] > old[index]


def shrinks(index):
    return lambda old, new: new[index] < old[index]


OBJECT_TABS = [
    ("TextTabButton", "labels", lambda e: e["fontSize"],
     [("TextSizeBiggerButton", lambda old, new: new > old), ("TextSizeSmallerButton", lambda old, new: new < old)]),
    ("ObjectTabButton", "frames", lambda e: rect(e),
     # Smaller first: the page's photos may fill its height, so the frame has room only then.
     [("ElementSmallerButton", shrinks(2)), ("ElementMoveDownButton", grows(1)),
      ("ElementMoveRightButton", grows(0)), ("ElementBiggerButton", grows(2))]),
    # The photo's centre and size in the frame; the frame stays where it is.
    ("CuttingTabButton", "frames", lambda e: (tuple(round(v, 3) for v in e["photo"]), rect(e)),
     # Zoomed in first: a photo that just covers its frame has room to move only then.
     [("PictureZoomInButton", lambda old, new: new[0][2] > old[0][2] and new[1] == old[1]),
      ("PictureMoveDownButton", lambda old, new: new[0][1] > old[0][1] and new[1] == old[1]),
      ("PictureMoveRightButton", lambda old, new: new[0][0] > old[0][0] and new[1] == old[1]),
      ("PictureZoomOutButton", lambda old, new: new[0][2] < old[0][2] and new[1] == old[1])]),
]


def object_tab_steps(client, click, process, tab, kind, read, steps, item):
    select_item(client, item, kind, process)
    press(client, click, tab, process)
    # The tab shows its page of tools.
    client.wait_visible(steps[0][0], 30, process)

    # Known by its photo or text: an undone step may leave nothing selected.
    key = "file" if kind == "frames" else "text"

    def reading():
        found = [e for e in designer(client, kind) if e[key] == item[key]]
        return read(found[0]) if len(found) == 1 else None
    first = reading()
    check(first is not None, "no selected element for %s" % tab)
    for button, changed in steps:
        before = reading()
        press(client, click, button, process)
        h.wait_until(lambda: reading() is not None and reading() != before, 30, "%s to change the element" % button,
                     process)
        after = reading()
        check(changed(before, after), "%s changed %r to %r" % (button, before, after))
        wait_idle(client, process)
    undo_until(client, reading, first, process, most=len(steps) + 1)


def settled_cells(client, view, what, process):
    """The cells of the named view once it shows some and the program is idle: read only then,
    since the view may still move (the rotation bar appears above a picture view when its scan of
    orientation tags ends) and a click at an earlier place would hit another cell or none."""
    h.wait_until(lambda: client.find(view)["cells"], 60, what, process)
    wait_idle(client, process)
    return client.find(view)["cells"]


def wholly_shown(client, view, cells):
    """The cells lying wholly in the named view: one the view shows only in part (its last row,
    say) may have its middle below the view's edge, where a click reaches another control."""
    box = client.find(view)
    return [c for c in cells if box["x"] <= c["x"] and c["x"] + c["width"] <= box["x"] + box["width"]
            and box["y"] <= c["y"] and c["y"] + c["height"] <= box["y"] + box["height"]]


def choose_in_popup(client, menu, caption, process):
    opened = client.wait_visible(menu, 30, process)
    items = [i for i in opened["items"] if i["text"].replace("&", "") == caption]
    check(items and items[0]["enabled"], "no enabled %r in %s: %s" % (caption, menu, opened["items"]))
    xdotool("mousemove", "--sync", *centre(items[0]))
    xdotool("click", "1")
    h.wait_until(lambda: not visible(client, menu), 30, "%s to close" % menu, process)


def page_names(client, click, process):
    """The names of the pages after the cover, in order, the designer left on the cover."""
    go_to_page(client, click, "Cover", process)
    names = []
    # One page of the strip after the other up to its last.
    for _ in range(strip_count(client) - 1):
        before = text_of(client, "PageNameLabel")
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") != before, 30, "the page after %r" % before, process)
        names.append(text_of(client, "PageNameLabel"))
    return names


def relative_areas(client):
    page = client.find("PageArea")
    return [(a["x"] - page["x"], a["y"] - page["y"], a["width"], a["height"]) for a in designer(client, "prints")]


def relative_frames(client):
    page = client.find("PageArea")
    return sorted((f["x"] - page["x"], f["y"] - page["y"], f["width"], f["height"]) for f in designer(client, "frames"))


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to click and to type")
    with debug_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        wait_idle(client, process)
        for name in ("ObjectTabButton", "CuttingTabButton", "TextTabButton", "RemoveObjectButton",
                     "RemoveDecoButton"):
            check(visible(client, name), "the page shows no %s" % name)

        # The cover's title (the widest text) on the Text tab.
        h.wait_until(lambda: designer(client, "labels"), 30, "the text frames of the cover", process)
        title = max((label for label in designer(client, "labels") if label["text"].strip()),
                    key=lambda label: label["width"])
        text_tab = OBJECT_TABS[0]
        object_tab_steps(client, click, process, *text_tab, title)

        # An inner page: the Frame and the Photo tab on its largest photo.
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") not in ("Cover", None), 30, "the next page", process)
        inner = text_of(client, "PageNameLabel")
        wait_idle(client, process)
        h.wait_until(lambda: [f for f in frames(client) if f["file"]], 30, "the photos of the page", process)

        def largest_photo():
            return max((f for f in frames(client) if f["file"]), key=lambda f: f["width"] * f["height"])
        for tab in OBJECT_TABS[1:]:
            object_tab_steps(client, click, process, *tab, largest_photo())

        # The next page: "Delete" on a text of one's own, made by "Add text" on the left page;
        # Ctrl+Z brings it back.
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") != inner, 30, "the page after %r" % inner, process)
        wait_idle(client, process)
        page = client.find("PageArea")
        click_at(page["x"] + page["width"] // 4, page["y"] + 4)
        before = designer(client, "labels")
        texts = len(before)
        press(client, click, "InsertTextButton", process)
        h.wait_until(lambda: len(designer(client, "labels")) == texts + 1, 30, "the new text frame", process)
        wait_idle(client, process)
        added = [label for label in designer(client, "labels") if rect(label) not in [rect(b) for b in before]]
        check(len(added) == 1, "no one new text frame: %s" % added)
        select_item(client, added[0], "labels", process)
        press(client, click, "RemoveObjectButton", process)
        h.wait_until(lambda: len(designer(client, "labels")) == texts, 30, "the text frame deleted", process)
        wait_idle(client, process)
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: len(designer(client, "labels")) == texts + 1, 30, "Ctrl+Z to give the text back",
                     process)
        wait_idle(client, process)

        # The page after: an effect double-clicked in the Effects tab goes onto the selected photo
        # (the first inner page's is linked with the cover's and takes none); "Remove effect"
        # takes it off again.
        shown = text_of(client, "PageNameLabel")
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") != shown, 30, "the page after %r" % shown, process)
        wait_idle(client, process)
        h.wait_until(lambda: [f for f in frames(client) if f["file"]], 30, "the photos of the page", process)
        photo = select_item(client, largest_photo(), "frames", process)
        check(not photo["effect"], "the photo wears %r already" % photo["effect"])
        h.click_control(client, click, "DecoTabButton")
        client.wait_visible("DecoImageView", 30, process)
        cells = settled_cells(client, "DecoImageView", "the effects", process)

        def worn():
            found = [f for f in frames(client) if f["file"] == photo["file"]]
            return found[0]["effect"] if found else None
        xdotool(*h.move_to(*centre(cells[0])), "click", "--repeat", "2", "--delay", "80", "1")
        h.wait_until(worn, 30, "the photo wearing the effect", process)
        wait_idle(client, process)
        if not (selected(client, "frames") or {}).get("file") == photo["file"]:
            select_item(client, [f for f in frames(client) if f["file"] == photo["file"]][0], "frames", process)
        press(client, click, "RemoveDecoButton", process)
        h.wait_until(lambda: worn() == "", 30, "the effect removed", process)
        wait_idle(client, process)

        # The keys by focus. Ctrl+A in the designer leaves the picture view's selection; Ctrl+S
        # there selects every frame of the print area; Ctrl+A in the picture view selects all.
        client.wait_visible("PicturesTabButton", 30, process)
        h.click_control(client, click, "PicturesTabButton")
        client.wait_visible("MyPicImageView", 30, process)
        cells = settled_cells(client, "MyPicImageView", "the photos of the picture view", process)
        check(len(cells) > 1, "the picture view shows %d photos" % len(cells))

        def picked():
            return [c["file"] for c in client.find("MyPicImageView")["cells"] if c["selected"]]
        click_at(*centre(cells[0]))
        h.wait_until(lambda: picked() == [cells[0]["file"]], 30, "the clicked photo alone selected", process)
        photo = select_item(client, largest_photo(), "frames", process)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        wait_idle(client, process)
        check(picked() == [cells[0]["file"]], "Ctrl+A in the designer selected pictures: %s" % picked())
        area = [a for a in designer(client, "prints") if a["x"] <= photo["x"] < a["x"] + a["width"]][0]
        in_area = [f for f in frames(client) if area["x"] <= f["x"] < area["x"] + area["width"]]
        xdotool("key", "--clearmodifiers", "ctrl+s")
        h.wait_until(lambda: len([f for f in frames(client) if f["selected"]]) == len(in_area), 30,
                     "Ctrl+S to select the %d frames of the print area" % len(in_area), process)
        click_at(*centre(cells[1]))
        h.wait_until(lambda: picked() == [cells[1]["file"]], 30, "the clicked photo alone selected", process)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        h.wait_until(lambda: len(picked()) == len(client.find("MyPicImageView")["cells"]), 30,
                     "Ctrl+A to select every photo of the picture view", process)

        # F5 in the picture view shows a photo put into its folder meanwhile.
        shown = os.path.dirname(cells[0]["file"])
        added = os.path.join(shown, "Added by hand.jpg")
        shutil.copyfile(cells[0]["file"], added)
        wait_idle(client, process)
        count = len(client.find("MyPicImageView")["cells"])
        check(added not in [c["file"] for c in client.find("MyPicImageView")["cells"]],
              "the picture view shows the new photo before F5")
        xdotool("key", "F5")
        h.wait_until(lambda: len(client.find("MyPicImageView")["cells"]) == count + 1, 60,
                     "F5 to show the new photo", process)

        # A background's menu: "Apply to all pages" gives it to every page but the cover.
        go_to_page(client, click, "Cover", process)
        cover_background = [a["background"] for a in designer(client, "prints")]
        go_to_page(client, click, inner, process)
        h.click_control(client, click, "BackGndTabButton")
        client.wait_visible("BKImageView", 30, process)
        cells = settled_cells(client, "BKImageView", "the backgrounds", process)
        chosen = cells[len(cells) // 2]
        click_at(*centre(chosen), button=3)
        choose_in_popup(client, "BackgroundPopupMenu", "Apply to all pages", process)
        h.wait_until(lambda: all(a["background"] for a in designer(client, "prints")), 30,
                     "the page's background", process)
        background = os.path.basename(designer(client, "prints")[0]["background"])
        wait_idle(client, process)
        for name in page_names(client, click, process):
            wait_idle(client, process)
            got = [os.path.basename(a["background"]) for a in designer(client, "prints")]
            check(got and all(b == background for b in got), "page %r has the backgrounds %s, not %r"
                  % (name, got, background))
        go_to_page(client, click, "Cover", process)
        check([a["background"] for a in designer(client, "prints")] == cover_background,
              "the cover's background changed")

        # A layout's menu: "Apply to all following pages", confirmed, lays out every page from
        # the shown one alike.
        names = page_names(client, click, process)
        start = names[1]
        go_to_page(client, click, start, process, names)
        h.click_control(client, click, "LayoutTabButton")
        client.wait_visible("LayoutImageView", 30, process)
        # The layouts of the filter's first entry: the automatic layout's proposals (its last) are
        # not for all pages.
        h.click_control(client, click, "LayoutFilterDropDownButton")
        menu = client.wait_visible("LayoutFilterMenu", 30, process)
        entry = [i for i in menu["items"] if i["text"] and i["enabled"]][0]
        xdotool("mousemove", "--sync", *centre(entry))
        xdotool("click", "1")
        h.wait_until(lambda: not visible(client, "LayoutFilterMenu"), 30, "the filter menu to close", process)
        wait_idle(client, process)
        cells = settled_cells(client, "LayoutImageView", "the layouts", process)
        earlier = relative_frames(client)
        click_at(*centre(cells[-1]), button=3)
        choose_in_popup(client, "LayoutPopupMenu", "Apply to all following pages", process)
        client.wait_visible("FormInfoBox", 30, process)
        h.click_control(client, click, "FormInfoBox/OKButton")
        h.wait_until(lambda: not visible(client, "FormInfoBox") and relative_frames(client) != earlier, 60,
                     "the shown page laid out anew", process)
        wait_idle(client, process)
        laid, shape = relative_frames(client), relative_areas(client)
        # Pages of the same print areas take the frames alike (the book's last, single page
        # has other areas).
        alike = 0
        for name in names[names.index(start):]:
            go_to_page(client, click, name, process)
            if relative_areas(client) != shape:
                continue
            alike += 1
            check(relative_frames(client) == laid, "page %r has its frames at %s, not %s"
                  % (name, relative_frames(client), laid))
        check(alike > 5, "only %d pages of the book are like %r" % (alike, start))

        # "Save[RED.]": the book written with its pictures cut to their frames; "Load..." brings
        # it back with a warning that it is made for printing.
        pages = strip_count(client)
        reduced = os.path.join(work, "Reduced.pbf")
        choose_in_menu(client, click, "SaveMenuButton", "SaveMenu", "Save[RED.]", process)
        answer_file_dialog(client, reduced, process)
        h.wait_until(lambda: os.path.isfile(reduced), 60, "the reduced book", process)
        wait_idle(client, process)
        pictures = os.path.join(work, "Reduced-files")
        check(os.path.isdir(pictures) and any(n.lower().endswith(".jpg") for n in os.listdir(pictures)),
              "the reduced book has no pictures beside it")
        choose_in_menu(client, click, "SaveMenuButton", "SaveMenu", "Load...", process)
        answer_file_dialog(client, reduced, process)
        client.wait_visible("FormInfoBox", 120, process)
        told = h.wait_until(lambda: [t["text"] for t in client.request(cmd="texts")["texts"]
                                     if "optimized for printing" in t["text"]], 30, "the warning", process)
        check(told, "no warning about the book made for printing")
        h.click_control(client, click, "FormInfoBox/OKButton")
        h.wait_until(lambda: (text_of(client, "ECLabel1") or "").endswith("Reduced.pbf"), 120,
                     "the reduced book in the page", process)
        wait_idle(client, process)
        check(strip_count(client) == pages, "the reduced book has %d pages, not %d" % (strip_count(client), pages))

        # Ctrl+O in the picture view opens the preview window with the selected picture (last:
        # the window stays on top at the screen's lower right, over the tool column's foot).
        client.wait_visible("PicturesTabButton", 30, process)
        h.click_control(client, click, "PicturesTabButton")
        client.wait_visible("MyPicImageView", 30, process)
        cells = wholly_shown(client, "MyPicImageView",
                             settled_cells(client, "MyPicImageView", "the photos of the picture view", process))
        check(len(cells) > 1, "the picture view shows %d photos whole" % len(cells))
        click_at(*centre(cells[-1]))
        h.wait_until(lambda: picked() == [cells[-1]["file"]], 30, "the clicked photo alone selected", process)
        xdotool("key", "--clearmodifiers", "ctrl+o")
        preview = client.wait_visible("PicPreview", 30, process)
        check(preview.get("file") == cells[-1]["file"], "the preview shows %r, not %r"
              % (preview.get("file"), cells[-1]["file"]))


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
