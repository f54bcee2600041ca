"""The photo book page of the built program on a copy of the demo data under an X server
(with_xvfb.py): a second start hands the demo photo book over, the photo book page shows its cover in
the designer with the page strip below; its 3D preview shows the cover's front (the tape and the
title) on the open book's right page and the blank back on the left; the next-page button, clicked
with real X input, shows the next page; the preview, the full-screen 3D window of the book's scene, opens and a click closes
it on the same page, with no message in the way; the demo calendar handed over next replaces the
book, and a copy of the book with a 200-character file name shows its name cut in the middle in the
heading; no sanitizer report.

  photobook_page_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def text_of(client, name):
    control = client.find(name)
    return control.get("text") if control else None


def visible(client, name):
    control = client.find(name)
    return bool(control and control.get("visible"))


def page_marks(pixels, box):
    """(coloured, dark) pixel counts of a screen region: the tape's colour and the title's ink
    that the cover's front carries, which a white page and the gutter's grey shade lack."""
    coloured = dark = 0
    for row in pixels[box[1]:box[3]]:
        for r, g, b in row[box[0]:box[2]]:
            if max(r, g, b) - min(r, g, b) > 40:
                coloured += 1
            elif max(r, g, b) < 90:
                dark += 1
    return coloured, dark


def cover_preview(client, click, process, work):
    """The cover's 3D preview: the open book shows the cover's back on its left page (the demo
    cover's back is blank) and its front, with the tape and the title, on its right page."""
    from photobook_designer_test import read_png  # it imports this test: imported here, once both are made
    h.click_control(client, click, "PreviewButton")
    form = client.wait_visible("PreviewForm3D", 60, process)
    w, hgt = form["width"], form["height"]
    # The middle of each page, clear of the gutter's shade and the cloth around the pages.
    left = (int(w * 0.22), int(hgt * 0.36), int(w * 0.46), int(hgt * 0.62))
    right = (int(w * 0.54), int(hgt * 0.36), int(w * 0.80), int(hgt * 0.62))
    path = os.path.join(work, "cover_3d.png")

    def marks():
        client.request(cmd="screenshot", name="PreviewForm3D", path=path)
        pixels = read_png(path)
        return page_marks(pixels, left), page_marks(pixels, right)
    h.wait_until(lambda: min(marks()[1]) > 20, 60, "the front's tape and title on the right page (%s)" % (marks(),),
                 process)
    check(marks()[0] == (0, 0), "the left page shows marks of the front: %s" % (marks(),))
    h.click_control(client, click, "PreviewForm3D/PaintBox")
    h.wait_until(lambda: not visible(client, "PreviewForm3D"), 30, "the 3D preview to close", process)
    check(text_of(client, "PageNameLabel") == "Cover", "back on %r, not the cover" % text_of(client, "PageNameLabel"))


def run(args, work):
    with h.demo_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        folder, home, socket_path = started.folder, started.home, started.socket_path
        client.wait_visible("PageThumbView", 30, process)
        # The title names the product and the book's file.
        title = text_of(client, "ECLabel1") or ""
        check(title.startswith("Photo book A4 landscape - "), "the page title reads %r" % title)
        zoom = text_of(client, "ZoomCB") or ""
        # The double page fills the room the tool column leaves (23% on a 1280 px screen).
        check(zoom.endswith("%") and int(zoom[:-1]) >= 20, "the zoom box reads %r" % zoom)

        cover_preview(client, click, process, work)

        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") not in ("Cover", None), 30, "the next page", process)
        shown = text_of(client, "PageNameLabel")

        # The demo book's product has a 3D scene: the preview is the full-screen 3D window; a
        # click closes it and the page shows the page it showed before.
        h.click_control(client, click, "PreviewButton")
        form = client.wait_visible("PreviewForm3D", 60, process)
        screen = client.find("MainForm")
        check(form["width"] >= screen["width"] and form["height"] >= screen["height"],
              "the 3D preview is %dx%d, smaller than the main window" % (form["width"], form["height"]))
        h.click_control(client, click, "PreviewForm3D/PaintBox")
        h.wait_until(lambda: not visible(client, "PreviewForm3D"), 30, "the 3D preview to close", process)
        check(text_of(client, "PageNameLabel") == shown, "back on %r, not %r" % (text_of(client, "PageNameLabel"), shown))
        windows = [w["name"] for w in client.request(cmd="windows")["windows"] if w["visible"]]
        check(windows == ["MainForm"], "windows in the way: %s" % windows)

        # A calendar handed over the same way replaces the book in the page.
        h.open_document(folder, home, socket_path, "DemoCalendar.pcf")
        h.wait_until(lambda: (text_of(client, "ECLabel1") or "").startswith("Wall calendar A4 - "), 180,
                     "the calendar in the page", process)
        check(text_of(client, "PageNameLabel") not in ("", None), "the calendar's first page has no name")

        # A book whose file name is far longer than the heading: the heading keeps the product,
        # the name's beginning and its end, cut in the middle, and fits its label.
        long_name = "Holiday_%s_end.pbf" % ("x" * 200)
        shutil.copy2(os.path.join(folder, "Data", "Documents", "DemoPhotoBook.pbf"),
                     os.path.join(folder, "Data", "Documents", long_name))
        h.open_document(folder, home, socket_path, long_name)
        h.wait_until(lambda: (text_of(client, "ECLabel1") or "").startswith("Photo book A4 landscape - Holiday_"), 180,
                     "the long-named book in the page", process)
        title = text_of(client, "ECLabel1")
        check(title.endswith("_end.pbf") and "\u2026" in title, "the heading is not cut in the middle: %r" % title)
        headings = [t for t in client.request(cmd="texts")["texts"] if t.get("name") == "ECLabel1" and t.get("text") == title]
        check(headings and not any(t.get("clipped") for t in headings), "the heading %r is cut by its label" % title)


def main():
    return h.test_main(run)

if __name__ == "__main__":
    sys.exit(main())
