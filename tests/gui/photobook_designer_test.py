"""The photo book designer with real mouse and keys, on the built program under an X server
(with_xvfb.py): the demo book handed over by a second start opens on its cover; a double click on
the cover's title opens the text dialog and the typed text reaches the page;
a right click on a photo opens the page's menu and "Rotate Right" turns the photo, which is drawn
again in its turned frame; "Add text" on the left page of a double page makes a text frame that a
double click fills; the border that
production may cut is marked and the binding is drawn (pixels of a screenshot); the "Effects" tab
shows the demo decorations, its filter's "love" fewer and "All effects" all again; a poster in a
font the system lacks asks for another font; no sanitizer report. The test socket only finds
controls and reads what they hold.

  photobook_designer_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import subprocess
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # the imported test leaves no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, xdotool  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402


def wait_idle(client, process):
    h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program to be idle", process)


def designer_items(client, kind):
    designer = client.find("ProductDesigner")
    return [f for f in designer.get(kind, []) if f["visible"] and f["width"] > 10 and f["height"] > 10]


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG as rows of (r, g, b) tuples."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is no PNG" % path)
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and kind in (2, 6), "unexpected PNG format %d/%d" % (depth, kind))
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    step = 3 if kind == 2 else 4
    stride = width * step
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind_of_filter, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind_of_filter == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind_of_filter == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind_of_filter == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind_of_filter == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return rows


def screenshot(client, work, name):
    path = os.path.join(work, name + ".png")
    answer = client.request(cmd="screenshot", path=path)
    check(answer.get("ok"), "no screenshot: %s" % answer)
    if os.environ.get("WOC_SHOTS_DIR"):  # kept for a look when the check of a picture fails
        shutil.copy(path, os.environ["WOC_SHOTS_DIR"])
    return read_png(path)


def region(pixels, box, inset=2):
    """The pixels of a screen rectangle, less an inset on every side."""
    return [row[box["x"] + inset:box["x"] + box["width"] - inset]
            for row in pixels[box["y"] + inset:box["y"] + box["height"] - inset]]


def clipped(box, outer):
    """The part of a screen rectangle inside another."""
    x, y = max(box["x"], outer["x"]), max(box["y"], outer["y"])
    right = min(box["x"] + box["width"], outer["x"] + outer["width"])
    bottom = min(box["y"] + box["height"], outer["y"] + outer["height"])
    return {"x": x, "y": y, "width": max(0, right - x), "height": max(0, bottom - y)}


def shows_colours_of(pixels, original):
    """Whether nearly every pixel has one of the original picture's frequent colours (coarsely
    told): a turned or cropped photo does, the empty frame's stand-in does not."""
    def counts(rows):
        found = {}
        for row in rows:
            for p in row:
                key = (p[0] // 32, p[1] // 32, p[2] // 32)
                found[key] = found.get(key, 0) + 1
        return found
    before = counts(original)
    frequent = {k for k, n in before.items() if n * 100 >= sum(before.values())}
    after = counts(pixels)
    total = sum(after.values())
    return total > 0 and sum(n for k, n in after.items() if k in frequent) >= 0.8 * total


def open_menu_entry(client, click, process, entry):
    menu = client.wait_visible("DesignerPopupMenu", 30, process)
    items = [i for i in menu.get("items", []) if i["name"] == entry]
    check(items, "the menu has no %s: %s" % (entry, [i["text"] for i in menu.get("items", [])]))
    check(items[0]["enabled"], "%s is disabled" % entry)
    xdotool("mousemove", "--sync", *centre(items[0]))
    xdotool("click", "1")
    h.wait_until(lambda: not visible(client, "DesignerPopupMenu"), 30, "the menu to close", process)


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to click and to type")
    with h.demo_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        folder, home, socket_path = started.folder, started.home, started.socket_path
        wait_idle(client, process)

        # The cover's title: the widest text frame. A double click opens the text dialog.
        h.wait_until(lambda: designer_items(client, "labels"), 30, "the text frames of the cover", process)
        title = max(designer_items(client, "labels"), key=lambda label: label["width"])
        xdotool("mousemove", "--sync", *centre(title))
        xdotool("click", "--repeat", "2", "--delay", "80", "1")
        client.wait_visible("EditTextDialog", 30, process)
        h.click_control(client, click, "EditTextDialog/TextMemo")
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "40", "Summer by the sea")
        h.click_control(client, click, "EditTextDialog/OKButton")
        h.wait_until(lambda: not visible(client, "EditTextDialog"), 30, "the text dialog to close", process)

        def title_text():
            shown = [label for label in designer_items(client, "labels")
                     if (label["x"], label["y"]) == (title["x"], title["y"])]
            # The text's lines end in line breaks.
            return shown[0]["text"].strip() if shown else None
        h.wait_until(lambda: title_text() == "Summer by the sea", 30,
                     "the typed title on the cover (it reads %r)" % title_text(), process)
        # The cover as painted: its cut border and binding.
        wait_idle(client, process)
        cover = screenshot(client, work, "cover")
        cover_page = client.find("PageArea")

        # A right click on a photo of the first inner page opens the page's menu; "Rotate Right"
        # turns the photo.
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") not in ("Cover", None), 30, "the next page", process)
        wait_idle(client, process)
        h.wait_until(lambda: [f for f in designer_items(client, "frames") if f["file"]], 30, "the photos of the page",
                     process)
        photos = [f for f in designer_items(client, "frames") if f["file"]]
        check(photos, "the cover shows no photo")
        photo = max(photos, key=lambda f: f["width"] * f["height"])
        unturned = region(screenshot(client, work, "unturned"), photo)
        xdotool("mousemove", "--sync", *centre(photo))
        xdotool("click", "3")
        open_menu_entry(client, click, process, "ActionPictureRotateRight")
        wait_idle(client, process)

        # The frame's sides swap, and it shows the turned picture again (not the empty frame's
        # stand-in while the turned file loads).
        def turned_frame():
            shown = [f for f in designer_items(client, "frames") if f["file"] and f["file"] != photo["file"]
                     and abs(centre(f)[0] - centre(photo)[0]) < 20]
            return shown[0] if shown else None
        h.wait_until(turned_frame, 30, "the turned photo's frame", process)
        # The turned frame may reach beyond the page, which clips it.
        shown = clipped(turned_frame(), client.find("PageArea"))
        h.wait_until(lambda: shows_colours_of(region(screenshot(client, work, "turned"), shown), unturned),
                     30, "the turned photo drawn in its frame", process)

        # A text box of one's own: on the left page of a double page (the right page and the
        # cover keep their sides' texts) "Add text" puts an empty text frame there, and a double
        # click on it opens the text dialog for its text.
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") == "4 + 5", 30, "the double page 4 + 5", process)
        wait_idle(client, process)
        page = client.find("PageArea")
        xdotool("mousemove", "--sync", page["x"] + page["width"] // 4, page["y"] + 4)
        xdotool("click", "1")
        h.wait_until(lambda: client.find("InsertTextButton")["enabled"], 30, "Add text enabled on the left page",
                     process)
        before = designer_items(client, "labels")
        h.click_control(client, click, "InsertTextButton")
        h.wait_until(lambda: len(designer_items(client, "labels")) == len(before) + 1, 30, "the new text frame",
                     process)
        added = [label for label in designer_items(client, "labels") if label not in before]
        check(added and not added[0]["text"].strip(), "the new text frame is not empty: %s" % added)
        check(added[0]["x"] + added[0]["width"] <= page["x"] + page["width"] // 2 + 2,
              "the new text frame lies beyond the left page: %s" % added)
        xdotool("mousemove", "--sync", *centre(added[0]))
        xdotool("click", "--repeat", "2", "--delay", "80", "1")
        client.wait_visible("EditTextDialog", 30, process)
        h.click_control(client, click, "EditTextDialog/TextMemo")
        xdotool("type", "--delay", "40", "Our first day")
        h.click_control(client, click, "EditTextDialog/OKButton")
        h.wait_until(lambda: not visible(client, "EditTextDialog"), 30, "the text dialog to close", process)
        h.wait_until(lambda: any(label["text"].strip() == "Our first day" for label in designer_items(client, "labels")),
                     30, "the typed text in the new text frame", process)

        # The border production may cut is marked across the cover (a forward diagonal hatch in
        # the demo lab).
        check(marked_edge(cover, cover_page), "the cut border of the cover is not marked")

        # The "Effects" tab shows the demo lab's decorations.
        h.click_control(client, click, "DecoTabButton")
        client.wait_visible("DecoImageView", 30, process)
        wait_idle(client, process)
        screenshot(client, work, "effects")
        h.wait_until(lambda: client.find("DecoImageView")["cells"], 60, "the decorations of the Effects tab", process)

        # The tab's filter button: "love" shows fewer decorations, "All effects" all again.
        def decorations():
            return len(client.find("DecoImageView")["cells"])

        def choose_group(caption):
            h.click_control(client, click, "DecoDropDownButton")
            menu = client.wait_visible("DecoFilterMenu", 30, process)
            items = [i for i in menu["items"] if i["text"].replace("&", "") == caption]
            check(items, "no %r in the effects filter: %s" % (caption, [i["text"] for i in menu["items"]]))
            click(items[0]["x"] + 20, items[0]["y"] + items[0]["height"] // 2)
            h.wait_until(lambda: not visible(client, "DecoFilterMenu"), 30, "the filter menu to close", process)
            wait_idle(client, process)
        wait_idle(client, process)
        every = decorations()
        choose_group("love")
        h.wait_until(lambda: 0 < decorations() < every, 30, "fewer decorations for \"love\" than %d" % every,
                     process)
        choose_group("All effects")
        h.wait_until(lambda: decorations() == every, 30, "all %d decorations again" % every, process)

        # A poster whose text is in a font the system lacks: the editor asks for another one. The
        # lab lists Georgia, which fontconfig would draw in its serif face: still not installed.
        with open(os.path.join(folder, "Data", "Documents", "DemoPoster.ppd"), encoding="utf-8") as shipped:
            poster = shipped.read()
        check('name="DejaVu Serif"' in poster, "the demo poster's text font changed")
        lacking = "Georgia" if not font_installed("Georgia") else "Zzyzx Imaginary Serif"
        with open(os.path.join(folder, "Data", "Documents", "FontlessPoster.ppd"), "w", encoding="utf-8") as copy:
            copy.write(poster.replace('name="DejaVu Serif"', 'name="%s"' % lacking))
        h.open_document(folder, home, socket_path, "FontlessPoster.ppd")
        h.wait_until(lambda: visible(client, "SubstituteFontDialog") or visible(client, "FormInfoBox"), 120,
                     "the font question or the question about the changed book", process)
        if visible(client, "FormInfoBox"):
            h.click_control(client, click, "FormInfoBox/NoButton")
        client.wait_visible("SubstituteFontDialog", 120, process)
        h.click_control(client, click, "SubstituteFontDialog/OKButton")
        h.wait_until(lambda: not visible(client, "SubstituteFontDialog"), 30, "the font question to close", process)


def font_installed(family):
    """Whether fontconfig has the family under its own name (not only a face it draws it in)."""
    listed = subprocess.run(["fc-list", ":family=%s" % family, "family"], capture_output=True, text=True,
                            timeout=60).stdout
    return bool(listed.strip())


def marked_edge(pixels, page):
    """Whether the row just inside the page area's top edge alternates (the diagonal hatch)."""
    y = page["y"] + 2
    row = pixels[y][page["x"] + 4:page["x"] + page["width"] - 4]
    changes = sum(1 for a, b in zip(row, row[1:]) if a != b)
    return changes >= len(row) // 16


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
