"""A DVD slide show in the built program under an X server (with_xvfb.py), with real X input only.

The start page's card of the DVD slide shows opens a new show on the photo book page, its picture
page empty. The demo show is then handed over by a second start and replaces it. The next-page
button shows the show's pictures; a photo of the page's picture view (the photos tab), pressed and
dragged onto the show's pictures, joins the show at its end, and the footer counts one picture
more. The show's first picture, clicked, goes one place down with the footer's down button and
back up with its up button.

  dvd_show_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import re
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, drag  # noqa: E402
from organizer_test import check, text_of  # noqa: E402
from photobook_page_test import visible  # noqa: E402


def picture_count(client):
    match = re.match(r"(\d+) pictures?$", text_of(client, "DVDPictureCountLabel") or "")
    return int(match.group(1)) if match else None


def shown_cells(client, name):
    view = client.find(name)
    return [c for c in (view or {}).get("cells", []) if c["width"] > 10 and c["height"] > 10] if view else []


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)

        # The start page's card: a new show, on its theme page, with no pictures yet.
        client.wait_visible("XNFAction_ViewGroup_DVD", 60, process)
        h.click_control(client, click, "XNFAction_ViewGroup_DVD")
        client.wait_visible("DVDNextPageButton", 180, process)
        check(not visible(client, "ContentImageView"), "the new show opens on its pictures, not on its theme")
        h.click_control(client, click, "DVDNextPageButton")
        client.wait_visible("ContentImageView", 60, process)
        h.wait_until(lambda: picture_count(client) == 0, 60,
                     "an empty new show (the footer reads %r)" % text_of(client, "DVDPictureCountLabel"), process)

        # The demo show handed over replaces it and opens on its theme page.
        h.open_document(folder, home, socket_path, "DemoSlideShow.ppd")
        h.wait_until(lambda: not visible(client, "ContentImageView"), 180, "the demo show on its theme page", process)
        client.wait_visible("DVDNextPageButton", 60, process)
        h.click_control(client, click, "DVDNextPageButton")
        client.wait_visible("ContentImageView", 60, process)
        h.wait_until(lambda: picture_count(client) is not None, 60, "the show's picture count", process)
        before = picture_count(client)

        # The photos tab: the pictures of the show's folder, dragged onto the show's pictures.
        h.click_control(client, click, "PicturesTabButton")
        h.wait_until(lambda: visible(client, "MyPicImageView") and shown_cells(client, "MyPicImageView"), 60,
                     "photos in the page's picture view", process)
        photo = shown_cells(client, "MyPicImageView")[0]
        drag(centre(photo), centre(client.find("ContentImageView")))
        h.wait_until(lambda: picture_count(client) == before + 1, 60,
                     "one picture more in the show (the footer reads %r)" % text_of(client, "DVDPictureCountLabel"),
                     process)
        files = [c["file"] for c in client.find("ContentImageView")["cells"]]
        check(files and files[-1] == photo["file"], "the dropped photo is not the show's last: %s" % files[-3:])

        # The footer's order buttons: the first picture, clicked, goes one place down and back up.
        def order():
            return [c["file"] for c in client.find("ContentImageView")["cells"]]
        shown = order()
        check(len(shown) >= 2 and shown[0] != shown[1], "the show has no two different first pictures: %s" % shown[:2])
        click(*centre(shown_cells(client, "ContentImageView")[0]))
        h.wait_until(lambda: client.find("ContentImageView")["cells"][0].get("selected"), 30,
                     "the first picture selected", process)
        swapped = [shown[1], shown[0]] + shown[2:]
        for button, wanted, what in (("DVDImageDownButton", swapped, "one place down"),
                                     ("DVDImageUpButton", shown, "back up")):
            h.click_control(client, click, button)
            h.wait_until(lambda: order() == wanted, 30, "the picture %s (the show reads %s)" % (what, order()[:3]),
                         process)
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
