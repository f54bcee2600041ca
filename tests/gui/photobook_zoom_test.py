"""The photo book page's zoom box of the built program under an X server (with_xvfb.py), with real X
input only.

The demo photo book, handed over by a second start, opens on its cover; the next-page button shows an
inner page. The zoom box is opened with a click and an entry picked with the keys, as a customer
does. Each larger zoom (the first preset above the fit, then the one after it) widens the designer
beyond its box; going back to the fit entry (the first, "NN%") or to "Whole page size" (the last)
fits the designer and the scrolled content into the box at once, on the same page.

  photobook_zoom_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from photobook_drag_test import choose_zoom, wait_idle  # noqa: E402
from photobook_page_test import check, text_of  # noqa: E402

# (keys to a larger zoom, keys back to the fit, what the back entry is)
CASES = (
    (["Home", "Down", "Return"], ["Home", "Return"], "the fit entry"),
    (["Home", "Down", "Down", "Return"], ["Home", "Return"], "the fit entry"),
    (["Home", "Down", "Return"], ["End", "Return"], "Whole page size"),
    (["Home", "Down", "Down", "Return"], ["End", "Return"], "Whole page size"),
)


def fits(client):
    box = client.find("ScrollBox")
    return all(client.find(name)["width"] <= box["width"] and client.find(name)["height"] <= box["height"]
               for name in ("ProductDesigner", "DesignerContent"))


def sizes(client):
    return ", ".join("%s %dx%d" % (name, client.find(name)["width"], client.find(name)["height"])
                     for name in ("ScrollBox", "ProductDesigner", "DesignerContent"))


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to pick zooms with the keys")
    with h.demo_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") not in ("Cover", None), 30, "the next page", process)
        wait_idle(client, process)
        page = text_of(client, "PageNameLabel")
        check(fits(client), "the page does not fit at first: %s" % sizes(client))
        fit_text = text_of(client, "ZoomCB")
        check(fit_text.endswith("%"), "the zoom box reads %r at first" % fit_text)

        for larger, back, what in CASES:
            choose_zoom(client, click, larger, process)
            zoom = text_of(client, "ZoomCB")
            h.wait_until(lambda: client.find("ProductDesigner")["width"] > client.find("ScrollBox")["width"], 30,
                         "the designer widened by %s (%s)" % (zoom, sizes(client)), process)
            choose_zoom(client, click, back, process)
            h.wait_until(lambda: fits(client), 30,
                         "the page to fit after %s, back from %s (%s)" % (what, zoom, sizes(client)), process)
            check(text_of(client, "ZoomCB") in (fit_text, "Whole page size"),
                  "the zoom box reads %r after %s" % (text_of(client, "ZoomCB"), what))
            check(text_of(client, "PageNameLabel") == page, "the page changed to %r" % text_of(client, "PageNameLabel"))


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
