"""Photos dragged in from a file manager onto the demo photo book, on the built program under an X
server (with_xvfb.py): five JPEGs of a folder outside the program (more than the book's four
pictures a page, so the drop asks how they go) are dragged by woc_xdrag (the X drag-and-drop
protocol, as a file manager speaks it) from beside the designer onto the photo of the page after
the cover. The drag enters the designer beside the page and is taken once it is
over the page; the question how the photos go opens centred on the main window, its texts whole
and its buttons at the bottom right. Cancel there leaves the page as it was; the second drop,
answered "all on a single page" and OK, puts all five into frames of the page. Two more photos
dragged in together onto the next page's thumbnail in the page strip both go onto that page. The test
socket only finds controls and reads what they hold; every step is real X input.

  photobook_file_drop_test.py --program PATH --source-root DIR --xdrag PATH [--xclick PATH]
"""

import os
import sys

sys.dont_write_bytecode = True  # the imported test leaves no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre  # noqa: E402
from photobook_drag_test import frames, wait_idle  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402

PHOTOS = ("lighthouse.jpg", "meadow.jpg", "orchard.jpg", "quay.jpg", "sandbar.jpg")
STRIP_PHOTOS = ("harbour.jpg", "jetty.jpg")  # together onto a thumbnail: no question how they go
QUESTION = "DragDropQueryForm"


def shown_files(client):
    return sorted(os.path.basename(f["file"]) for f in frames(client) if f["file"])


def check_question(client):
    """The question over the middle of the main window, its texts whole, OK and Cancel side by
    side at its bottom right."""
    form, main = client.find(QUESTION), client.find("MainForm")
    for axis, size in (("x", "width"), ("y", "height")):
        off = (form[axis] + form[size] // 2) - (main[axis] + main[size] // 2)
        check(abs(off) <= 1, "the question is %d px off the main window's middle along %s" % (off, axis))
    ok, cancel = client.find(QUESTION + "/OKButton"), client.find(QUESTION + "/CancelButton")
    check(ok["visible"] and cancel["visible"], "OK or Cancel is not shown")
    check(ok["y"] == cancel["y"] and ok["x"] + ok["width"] <= cancel["x"], "OK and Cancel are not side by side")
    right, bottom = form["x"] + form["width"], form["y"] + form["height"]
    check(0 <= right - (cancel["x"] + cancel["width"]) <= 16 and 0 <= bottom - (cancel["y"] + cancel["height"]) <= 16,
          "Cancel is not at the bottom right: %s in %s" % (cancel, form))
    cut = [t for t in client.request(cmd="texts")["texts"] if t.get("window") == QUESTION and t.get("clipped")]
    check(not cut, "texts cut in the question: %s" % [(t["name"], t["text"]) for t in cut])


def drop_and_answer(client, process, xdrag, paths, start, end, answer):
    """Drags the files in; the drop waits for the question, which `answer` answers by clicks."""
    helper = h.file_drag(xdrag, paths, start, end)
    try:
        h.wait_until(lambda: visible(client, QUESTION) or helper.poll() is not None, 60, "the question", process)
        if not visible(client, QUESTION):
            h.dropped(helper)
            raise h.HarnessError("the drop asked nothing; the page shows %s" % shown_files(client))
        check_question(client)
        answer()
        h.wait_until(lambda: not visible(client, QUESTION), 30, "the question to close", process)
        h.dropped(helper)
    finally:
        if helper.poll() is None:
            helper.kill()
            helper.communicate()


def run(args, work):
    every = h.outside_photos(work, args.source_root, PHOTOS + STRIP_PHOTOS)
    paths, strip_paths = every[:len(PHOTOS)], every[len(PHOTOS):]
    with h.demo_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") not in ("Cover", None), 30, "the next page", process)
        wait_idle(client, process)
        h.wait_until(lambda: frames(client), 30, "the frames of the page", process)
        before = shown_files(client)
        check(before and not set(PHOTOS) & set(before), "the page shows %s before the drop" % before)

        # From the designer's left edge, beside the page, onto the photo of the page.
        designer = client.find("ProductDesigner")
        start = (designer["x"] + 1, designer["y"] + designer["height"] // 2)
        end = centre(frames(client)[0])

        # Cancel in the question: nothing of the drop stays.
        drop_and_answer(client, process, args.xdrag, paths, start, end,
                        lambda: h.click_control(client, click, QUESTION + "/CancelButton"))
        wait_idle(client, process)
        check(shown_files(client) == before, "after Cancel the page shows %s, not %s" % (shown_files(client), before))

        # All on this page: every photo goes into a frame of the page.
        def all_here():
            radio = client.find(QUESTION + "/AllOnThisPageRadioButton")
            click(radio["x"] + 8, radio["y"] + radio["height"] // 2)  # its round mark
            h.wait_until(lambda: client.find(QUESTION + "/AllOnThisPageRadioButton")["checked"], 30,
                         "the radio button for a single page", process)
            h.click_control(client, click, QUESTION + "/OKButton")
        drop_and_answer(client, process, args.xdrag, paths, start, end, all_here)
        h.wait_until(lambda: set(PHOTOS) <= set(shown_files(client)), 30,
                     "the photos in frames of the page (it shows %s)" % shown_files(client), process)
        wait_idle(client, process)

        # Onto the next page's thumbnail in the page strip: the photo goes to that page, which a
        # click on the thumbnail then shows.
        items = client.find("PageThumbView")["items"]
        current = [i for i, item in enumerate(items) if item["selected"]]
        check(current and current[0] + 1 < len(items), "no page after the shown one in the strip: %s" % items)
        thumb = items[current[0] + 1]
        helper = h.file_drag(args.xdrag, strip_paths, start, centre(thumb))
        h.dropped(helper)
        wait_idle(client, process)
        click(*centre(thumb))
        h.wait_until(lambda: client.find("PageThumbView")["items"][current[0] + 1]["selected"], 30,
                     "the next page shown", process)
        wait_idle(client, process)
        h.wait_until(lambda: set(STRIP_PHOTOS) <= set(shown_files(client)), 30,
                     "the strip's photos in frames of the next page (it shows %s)" % shown_files(client), process)


def main():
    return h.test_main(run, lambda parser: parser.add_argument("--xdrag", required=True))


if __name__ == "__main__":
    sys.exit(main())
