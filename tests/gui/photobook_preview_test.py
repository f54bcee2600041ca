"""The large picture preview on the photo book page, on the built program under an X server
(with_xvfb.py), with real X input only: the demo book handed over by a second start opens, Alt with
a click on a photo of the page's picture view opens the preview, titled "Preview", on that photo; a
click on another photo makes the open preview follow it. The test socket only finds controls and
reads what they hold.

  photobook_preview_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre  # noqa: E402
from photobook_drag_test import wait_idle  # noqa: E402
from photobook_page_test import check  # noqa: E402
from prints_view_drag_test import preview, shows, with_key  # noqa: E402

VIEW = "FramePhotoBook/MyPicImageView"


def cells(client):
    return [c for c in client.find(VIEW).get("cells", []) if c["file"]]


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed for the Alt key")
    with h.demo_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        client.wait_visible(VIEW, 30, process)
        h.wait_until(lambda: len(cells(client)) >= 2, 60, "two photos in the picture view", process)
        wait_idle(client, process)
        first, second = (os.path.basename(c["file"]) for c in cells(client)[:2])
        check(preview(client) is None, "a preview is open before any Alt and click")

        def cell(photo):
            return next(c for c in cells(client) if os.path.basename(c["file"]) == photo)

        with_key("alt", centre(cell(first)))
        h.wait_until(lambda: shows(client, first), 30, "the preview of %s" % first, process)
        check(preview(client)["title"] == "Preview", "the preview's title is %r" % preview(client)["title"])
        click(*centre(cell(second)))
        h.wait_until(lambda: shows(client, second), 30, "the preview following to %s" % second, process)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
