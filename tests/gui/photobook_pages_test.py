"""The photo book page's page commands and the page's own menu with real mouse and keys, on the
built program under an X server (with_xvfb.py), on the demo photo book handed over by a second
start (its page 8 given a background photo of the customer's own first):

  the page strip's menu, on a page's thumbnail        what the page shows afterwards
  "Exchange pages"                                    the photo on the other half; Ctrl+Z back
  "Delete left (right) page contents"                 no frame on that half; Ctrl+Z back
  "Cut page"                                          the left page's photo gone; Ctrl+Z back
  "Delete doublepage"                                 the next double page's contents in its place
                                                      and the same page count (the emptied page
                                                      goes to the end); Ctrl+Z back
  "Link pages", then "Separate pages"                 one print area across both halves, then two;
                                                      Ctrl+Z twice: one, two
  "Insert doublepage", the last double page empty     that empty page behind the page, the count
                                                      kept; Ctrl+Z back
  "Copy page", then "Paste page" on the last double   the copied photo there
  page
  "Insert doublepage" now                             the book grows, an empty page behind the
                                                      page; Ctrl+Z gives the old count back
  the page's right-click menu on a collage page       what the page shows afterwards
  "Insert text field" on an empty spot                a new empty text frame at that spot; Ctrl+Z
                                                      takes it away
  "Insert photo field" on an empty spot               a new empty frame over that spot; Ctrl+Z
                                                      takes it away
  Brightness -50%, Ctrl+Z, +50%, Normal               the background darker, as it was, brighter,
                                                      its own picture again
  "Remove background picture"                         no background; Ctrl+Z gives it back

No sanitizer report. The test socket only finds controls and reads what they hold.

  photobook_pages_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, xdotool  # noqa: E402
from photobook_designer_test import read_png  # noqa: E402
from photobook_drag_test import wait_idle  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402

# The left print area of the demo book's double page 8 + 9, which the test gives a background
# photo of the customer's own (no stock background: their brightness is not changed).
PAGE_EIGHT_LEFT = ('<print_def client_h_center="150" client_v_center="105" client_h_size="300" '
                   'client_v_size="210" tag="1">\n      <picture_def client_h_center="75" client_v_center="60"')
OWN_BACKGROUND = "File_003.jpg"


def give_own_background(folder):
    path = os.path.join(folder, "Data", "Documents", "DemoPhotoBook.pbf")
    with open(path, encoding="utf-8") as f:
        book = f.read()
    check(book.count(PAGE_EIGHT_LEFT) == 1, "the demo book's page 8 changed its layout")
    head, tail = PAGE_EIGHT_LEFT.split("\n", 1)
    background = ('\n      <photo_def client_h_center="150" client_v_center="105" client_h_size="300" '
                  'client_v_size="210" pos_align="3">\n        <file filename="{Data}/Samples/Demo-files/%s" '
                  'width="480" height="320"/>\n      </photo_def>\n' % OWN_BACKGROUND)
    with open(path, "w", encoding="utf-8") as f:
        f.write(book.replace(PAGE_EIGHT_LEFT, head + background + tail))


def designer(client, kind):
    return [f for f in client.find("ProductDesigner").get(kind, []) if f["visible"] and f["width"] > 0]


def photos(client):
    """The photo files of the shown page's frames, each with the half of the page it lies on."""
    page = client.find("PageArea")
    middle = page["x"] + page["width"] // 2
    return sorted((os.path.basename(f["file"]), "left" if centre(f)[0] < middle else "right")
                  for f in designer(client, "frames") if f["file"])


def half_frames(client, half):
    page = client.find("PageArea")
    middle = page["x"] + page["width"] // 2
    return [f for f in designer(client, "frames") if (centre(f)[0] < middle) == (half == "left")]


def strip(client):
    return client.find("PageThumbView")


def thumb_point(client, caption):
    """A point on the page's thumbnail inside the strip's visible part, None when it is out of view."""
    view = strip(client)
    for item in view["items"]:
        if item["text"] != caption:
            continue
        left, right = max(item["x"], view["x"]) + 4, min(item["x"] + item["width"], view["x"] + view["width"]) - 4
        return ((left + right) // 2, item["y"] + item["height"] // 2) if left < right else None
    return None


def show_page(client, click, caption, process):
    """The page shown by a click on its thumbnail; one out of view is reached with the keys."""
    if text_of(client, "PageNameLabel") == caption:
        return  # a second click on the thumbnail could make a double click
    point = thumb_point(client, caption)
    if point is None:
        shown = [thumb_point(client, i["text"]) for i in strip(client)["items"]]
        click(*[p for p in shown if p][0])
        wait_idle(client, process)
        xdotool("key", "End")
        wait_idle(client, process)
        for _ in range(len(strip(client)["items"])):
            if text_of(client, "PageNameLabel") == caption:
                break
            xdotool("key", "Left")
            wait_idle(client, process)
    else:
        click(*point)
    h.wait_until(lambda: text_of(client, "PageNameLabel") == caption, 30, "the page %r shown" % caption, process)
    wait_idle(client, process)


def point_to(x, y):
    """The pointer moved there (no --sync move when it is there already: that waits for good)."""
    move = h.move_to(x, y)
    if move:
        xdotool(*move)


def choose(client, process, menu, entry):
    """Clicks the entry (object name) of the open menu and waits for the menu to close."""
    opened = client.wait_visible(menu, 30, process)
    items = [i for i in opened["items"] if i["name"] == entry]
    check(items, "%s has no %s: %s" % (menu, entry, [i["text"] for i in opened["items"]]))
    check(items[0]["enabled"], "%r is disabled in %s" % (items[0]["text"], menu))
    point_to(*centre(items[0]))
    xdotool("click", "1")
    h.wait_until(lambda: not visible(client, menu), 30, "%s to close" % menu, process)
    wait_idle(client, process)


def page_command(client, click, process, caption, entry):
    """The page strip's menu opened on the page's thumbnail (which shows that page) and the entry chosen."""
    show_page(client, click, caption, process)
    point_to(*thumb_point(client, caption))
    xdotool("click", "3")
    choose(client, process, "PageThumbPopupMenu", entry)


def shown(client):
    """What the page shows, for a failure's message."""
    return "%r, %d pages, photos %s, print areas %s" % (
        text_of(client, "PageNameLabel"), strip(client)["count"], photos(client),
        [(p["x"], p["width"], os.path.basename(p["background"])) for p in designer(client, "prints")])


def wait_for(client, process, done, what):
    """Waits for the page to show what `done` looks for; a failure tells what it shows instead."""
    try:
        h.wait_until(done, 30, what, process)
    except h.HarnessError as e:
        raise h.HarnessError("%s; the page shows %s" % (e, shown(client)))
    wait_idle(client, process)


def undo(client, process, done, what):
    xdotool("key", "--clearmodifiers", "ctrl+z")
    wait_for(client, process, done, "Ctrl+Z to " + what)


def free_spot(client, area):
    """A point of the print area clear of its frames and texts by 6 pixels, near its top left."""
    taken = designer(client, "frames") + designer(client, "labels")

    def clear(x, y):
        return all(not (f["x"] - 6 <= x < f["x"] + f["width"] + 6 and f["y"] - 6 <= y < f["y"] + f["height"] + 6)
                   for f in taken)
    for y in range(area["y"] + 4, area["y"] + area["height"] - 4, 2):
        for x in range(area["x"] + 4, area["x"] + area["width"] - 4, 2):
            if clear(x, y):
                return x, y
    raise h.HarnessError("the print area has no free spot: %s" % area)


def page_menu(client, process, spot, entry, submenu=None):
    """The page's right-click menu opened at the spot and the entry chosen (in a sub-menu when named)."""
    point_to(*spot)
    xdotool("click", "3")
    if submenu is None:
        choose(client, process, "DesignerPopupMenu", entry)
        return
    opened = client.wait_visible("DesignerPopupMenu", 30, process)
    parents = [i for i in opened["items"] if i["text"].replace("&", "") == submenu]
    check(parents and parents[0]["enabled"], "no enabled %r in the page's menu" % submenu)
    point_to(parents[0]["x"] + 10, parents[0]["y"] + parents[0]["height"] // 2)
    point_to(*centre(parents[0]))
    # The shown sub-menu carries the name of its entry in the menu.
    sub = client.wait_visible(parents[0]["name"], 30, process)
    items = [i for i in sub["items"] if i["name"] == entry]
    check(items and items[0]["enabled"], "no enabled %s under %r: %s" % (entry, submenu, sub["items"]))
    # Sideways into the sub-menu first, so the pointer never crosses another entry of the menu.
    point_to(items[0]["x"] + 10, parents[0]["y"] + parents[0]["height"] // 2)
    point_to(*centre(items[0]))
    xdotool("click", "1")
    h.wait_until(lambda: not visible(client, "DesignerPopupMenu"), 30, "the page's menu to close", process)
    wait_idle(client, process)


def lightness(client, work, area):
    """The mean lightness of a print area as the page area paints it (a picture of it alone:
    quicker to read than the whole screen)."""
    page = client.find("PageArea")
    path = os.path.join(work, "page.png")
    check(client.request(cmd="screenshot", path=path, name="PageArea").get("ok"), "no picture of the page")
    left, top = area["x"] - page["x"] + 2, area["y"] - page["y"] + 2
    rows = read_png(path)[top:top + area["height"] - 4]
    values = [sum(p) for row in rows for p in row[left:left + area["width"] - 4]]
    return sum(values) / (3.0 * max(1, len(values)))


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to click and to type")
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    give_own_background(folder)
    with h.running_program(args, folder, home, os.path.join(work, "on", "gui.sock")) as started:
        client, click, process = started.client, started.click, started.process
        h.open_document(folder, home, started.socket_path, "DemoPhotoBook.pbf")
        client.wait_visible("ProductDesigner", 60, process)
        h.wait_until(lambda: text_of(client, "PageNameLabel") == "Cover", 30, "the cover in the designer", process)
        h.wait_until(lambda: len(strip(client)["items"]) > 8, 30, "the page strip", process)
        wait_idle(client, process)
        pages = strip(client)["count"]
        captions = [i["text"] for i in strip(client)["items"]]
        last_double = captions[-2]

        def background():
            """The background picture of the shown page's left (or only) print area."""
            return os.path.basename(min(designer(client, "prints"), key=lambda p: p["x"])["background"])

        show_page(client, click, "8 + 9", process)
        eight = photos(client)
        check(background() == OWN_BACKGROUND, "page 8 has not its own background: %s" % designer(client, "prints"))
        show_page(client, click, "6 + 7", process)
        six = photos(client)
        check(six == [("File_001.jpg", "left")], "the demo book's page 6 holds %s" % six)
        right_frames = len(half_frames(client, "right"))
        check(right_frames > 0, "the demo book's page 7 has no frames")

        # The page strip's menu: each command, what the page shows then, and Ctrl+Z.
        def prints():
            return len(designer(client, "prints"))
        steps = [
            ("6 + 7", "ActionSwapPages", lambda: photos(client) == [("File_001.jpg", "right")],
             lambda: photos(client) == six, "the photo on the right half"),
            ("6 + 7", "ActionEmptyLeftPageContent", lambda: not half_frames(client, "left"),
             lambda: photos(client) == six, "no frame on the left half"),
            ("6 + 7", "ActionEmptyRightPageContent",
             lambda: not half_frames(client, "right") and photos(client) == six,
             lambda: len(half_frames(client, "right")) == right_frames, "no frame on the right half"),
            ("6 + 7", "ActionCutPage", lambda: photos(client) == [],
             lambda: photos(client) == six, "the left page cut out"),
            ("6 + 7", "ActionPageRemove",
             lambda: (photos(client), background(), strip(client)["count"]) == (eight, OWN_BACKGROUND, pages),
             lambda: (photos(client), background(), strip(client)["count"]) == (six, "", pages),
             "the contents of page 8 on page 6, %d pages still" % pages),
        ]
        for page, entry, done, undone, what in steps:
            page_command(client, click, process, page, entry)
            wait_for(client, process, done, "%s on %r: %s" % (entry, page, what))
            undo(client, process, undone, "undo %s on %r" % (entry, page))

        # Linked into one print area across the double page, then separated again; Ctrl+Z twice.
        page_command(client, click, process, "4 + 5", "ActionJoinPages")
        h.wait_until(lambda: prints() == 1, 30, "one print area across 4 + 5", process)
        page_command(client, click, process, "4 + 5", "ActionSeparatePages")
        h.wait_until(lambda: prints() == 2, 30, "4 + 5 separated into two print areas", process)
        undo(client, process, lambda: prints() == 1, "link 4 + 5 again")
        undo(client, process, lambda: prints() == 2, "separate 4 + 5 again")

        # Inserting behind 4 + 5: with an empty last double page that page moves there and the
        # count stays; once the last double page holds a photo the book grows.
        page_command(client, click, process, "4 + 5", "ActionPageAdd")
        h.wait_until(lambda: strip(client)["count"] == pages, 30, "the same page count", process)
        show_page(client, click, "6 + 7", process)
        check(photos(client) == [], "the page behind 4 + 5 is not the empty one: %s" % photos(client))
        show_page(client, click, "8 + 9", process)
        check(photos(client) == six, "page 6's photo did not move one page on: %s" % photos(client))
        # The undo shows the page the command ran on.
        undo(client, process, lambda: text_of(client, "PageNameLabel") == "4 + 5", "show 4 + 5 again")
        show_page(client, click, "8 + 9", process)
        check((photos(client), background()) == (eight, OWN_BACKGROUND),
              "Ctrl+Z did not put page 8 back: %s" % shown(client))

        page_command(client, click, process, "6 + 7", "ActionCopyPage")
        page_command(client, click, process, last_double, "ActionPastePage")
        h.wait_until(lambda: photos(client) == six, 30, "the copied photo on the last double page", process)
        page_command(client, click, process, "4 + 5", "ActionPageAdd")
        h.wait_until(lambda: strip(client)["count"] > pages, 60, "more pages than %d" % pages, process)
        show_page(client, click, "6 + 7", process)
        check(photos(client) == [], "the page behind 4 + 5 is not empty: %s" % photos(client))
        undo(client, process, lambda: strip(client)["count"] == pages, "give the book %d pages again" % pages)

        # The page's own menu on the left page of a collage page.
        show_page(client, click, "8 + 9", process)
        h.click_control(client, click, "CollageButton")
        wait_idle(client, process)
        left = min(designer(client, "prints"), key=lambda p: p["x"])

        spot = free_spot(client, left)
        labels = designer(client, "labels")
        page_menu(client, process, spot, "ActionTextInsertFromPopup")
        h.wait_until(lambda: len(designer(client, "labels")) == len(labels) + 1, 30, "a new text frame", process)
        added = [label for label in designer(client, "labels") if label not in labels][0]
        check(abs(added["x"] - spot[0]) <= 2 and abs(added["y"] - spot[1]) <= 2 and not added["text"].strip(),
              "the new text frame %s does not start at %s" % (added, spot))
        undo(client, process, lambda: designer(client, "labels") == labels, "take the text frame away")

        frames = designer(client, "frames")
        page_menu(client, process, spot, "ActionPictureAreaInsertFromPopup")
        h.wait_until(lambda: len(designer(client, "frames")) == len(frames) + 1, 30, "a new frame", process)
        added = [f for f in designer(client, "frames") if f not in frames][0]
        check(not added["file"] and added["x"] - 2 <= spot[0] <= added["x"] + added["width"] + 2
              and added["y"] - 2 <= spot[1] <= added["y"] + added["height"] + 2,
              "the new frame %s is not over %s" % (added, spot))
        undo(client, process, lambda: designer(client, "frames") == frames, "take the frame away")

        # The background's brightness: read as the file shown and in a picture of the area.
        as_made = lightness(client, work, left)
        steps = [
            ("ActionBrightnessMinus50", lambda shown, lit: shown != OWN_BACKGROUND and lit < as_made - 4, "darker"),
            (None, lambda shown, lit: shown == OWN_BACKGROUND and abs(lit - as_made) < 2, "as it was (Ctrl+Z)"),
            ("ActionBrightnessPlus50", lambda shown, lit: shown != OWN_BACKGROUND and lit > as_made + 4, "brighter"),
            ("ActionBrightnessNormal", lambda shown, lit: shown == OWN_BACKGROUND and abs(lit - as_made) < 2,
             "its own picture again"),
        ]
        for entry, done, what in steps:
            if entry is None:
                xdotool("key", "--clearmodifiers", "ctrl+z")
            else:
                page_menu(client, process, spot, entry, "Brightness")

            def reached():
                wait_idle(client, process)
                return done(background(), lightness(client, work, left)) or None
            wait_for(client, process, reached, "the background %s" % what)

        page_menu(client, process, spot, "ActionBkgndRemove")
        h.wait_until(lambda: background() == "", 30, "the background removed", process)
        undo(client, process, lambda: background() == OWN_BACKGROUND, "give the background back")


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
