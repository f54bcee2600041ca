"""Putting photos into the demo photo book with real mouse and keys, on the built program under an
X server (with_xvfb.py): the book handed over by a second start opens on its cover and the
next-page button shows an inner page; a photo of the page's picture view, pressed and dragged
with the mouse onto a frame of the page, goes into the frames of that area; Ctrl+Z takes it out again and
Ctrl+Y puts it back; a frame moved by the arrow keys and let go is selected again by Ctrl+Z; a frame
clicked, copied with Ctrl+C and pasted with Ctrl+V is one more frame on the page, which Ctrl+Z
takes away; with Shift held, a photo dragged from its frame onto another frame trades places with
that frame's photo, and one dragged onto the next page's thumbnail in the page strip moves to that
page, each undone by Ctrl+Z; a large zoom and back to "Whole page size" leaves no scrolled margin; the
photo book wizard, started from the navigation bar, shows the photos of the folder the page
showed, and "Add all" takes them; no sanitizer report. The test socket only finds controls and
reads what they hold.

  photobook_drag_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # the imported test leaves no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, drag, xdotool  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402
from photobook_wizard_test import pass_to_photos_page  # noqa: E402


def frames(client):
    designer = client.find("ProductDesigner")
    return [f for f in designer.get("frames", []) if f["visible"] and f["width"] > 20 and f["height"] > 20]


def frame_file(client, index):
    shown = frames(client)
    return os.path.basename(shown[index]["file"]) if index < len(shown) else None


def overlap(one, other):
    return (one["x"] < other["x"] + other["width"] and other["x"] < one["x"] + one["width"]
            and one["y"] < other["y"] + other["height"] and other["y"] < one["y"] + one["height"])


def wait_idle(client, process):
    h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program to be idle", process)


def choose_zoom(client, click, keys, process):
    """Opens the zoom box with a click and picks an entry with the keys, as a customer does."""
    h.click_control(client, click, "ZoomCB")
    xdotool("key", "--delay", "100", *keys)
    wait_idle(client, process)


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to drag and to type")
    with h.demo_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") not in ("Cover", None), 30, "the next page", process)

        # The picture view shows the book's photo folder; the page has frames.
        client.wait_visible("MyPicImageView", 30, process)
        h.wait_until(lambda: client.find("MyPicImageView")["cells"], 60, "the photos of the picture view", process)
        wait_idle(client, process)
        h.wait_until(lambda: frames(client), 30, "the frames of the page", process)
        target = 0
        before = frame_file(client, target)
        cells = [c for c in client.find("MyPicImageView")["cells"] if os.path.basename(c["file"]) != before]
        check(cells, "the picture view has no photo that the frame does not show already")
        photo = os.path.basename(cells[0]["file"])

        # Pressed, dragged onto the frame and released there: the frame takes the photo.
        def holding():
            return sum(os.path.basename(f["file"]) == photo for f in frames(client))
        held = holding()
        drag(centre(cells[0]), centre(frames(client)[target]))
        h.wait_until(lambda: holding() == held + 1, 30, "%s in a frame of the page" % photo, process)

        # The keys of the page: undo takes the photo out, redo puts it back.
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: holding() == held and frame_file(client, target) == before, 30,
                     "Ctrl+Z to take %s out again" % photo, process)
        xdotool("key", "--clearmodifiers", "ctrl+y")
        h.wait_until(lambda: holding() == held + 1, 30, "Ctrl+Y to put %s back" % photo, process)

        # A frame clicked and moved by the arrow keys, then let go by a click beside the page:
        # Ctrl+Z selects it again with its move undone. The last frame lies on top of the others.
        def selected():
            return [f["selected"] for f in frames(client)]
        click(*centre(frames(client)[-1]))
        h.wait_until(lambda: selected()[-1], 30, "the clicked frame to be selected", process)
        xdotool("key", "--delay", "100", "Right", "Right")
        designer = client.find("ProductDesigner")
        click(designer["x"] + 3, designer["y"] + 3)
        h.wait_until(lambda: not any(selected()), 30, "the click beside the page to let the frame go", process)
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: selected()[-1], 30, "Ctrl+Z to select the moved frame again", process)

        # A frame clicked, Ctrl+C and Ctrl+V: one more frame on the page, holding the copied
        # photo; Ctrl+Z takes the pasted one away again.
        wait_idle(client, process)
        count = len(frames(client))
        copied = frame_file(client, 0)

        def copies():
            return sum(os.path.basename(f["file"]) == copied for f in frames(client))
        held = copies()
        click(*centre(frames(client)[0]))
        h.wait_until(lambda: selected()[0] and sum(selected()) == 1, 30, "only the clicked frame selected", process)
        xdotool("key", "--clearmodifiers", "ctrl+c")
        wait_idle(client, process)
        xdotool("key", "--clearmodifiers", "ctrl+v")
        h.wait_until(lambda: len(frames(client)) == count + 1 and copies() == held + 1, 30,
                     "Ctrl+V to paste a copy of the frame (%d frames)" % len(frames(client)), process)
        wait_idle(client, process)
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: len(frames(client)) == count and copies() == held, 30,
                     "Ctrl+Z to take the pasted frame away (%d frames)" % len(frames(client)), process)

        # Shift held, a photo pressed in its frame and dragged onto another frame of the page:
        # the two photos trade places as one step, which Ctrl+Z takes back.
        def photos():
            return [os.path.basename(f["file"]) for f in frames(client)]
        def pairs():
            shown = frames(client)
            return shown, [(a, b) for a in range(len(shown)) for b in range(a + 1, len(shown))
                           if not overlap(shown[a], shown[b])]
        shown, pair = pairs()
        for _ in range(3):  # the next pages by their button, to one with two frames side by side
            if pair:
                break
            name = text_of(client, "PageNameLabel")
            h.click_control(client, click, "NextPageButton")
            h.wait_until(lambda: text_of(client, "PageNameLabel") != name, 30, "the next page", process)
            wait_idle(client, process)
            shown, pair = pairs()
        check(pair, "no page has two frames side by side: %s" % shown)
        a, b = pair[0]
        # Frames left empty get photos of the picture view dragged in, each another one.
        for index in (a, b):
            if frames(client)[index]["file"]:
                continue
            taken = set(photos())
            cell = [c for c in client.find("MyPicImageView")["cells"] if os.path.basename(c["file"]) not in taken][0]
            drag(centre(cell), centre(frames(client)[index]))
            h.wait_until(lambda: frame_file(client, index) == os.path.basename(cell["file"]), 30,
                         "%s in the frame" % os.path.basename(cell["file"]), process)
            wait_idle(client, process)
        shown = frames(client)
        check(photos()[a] != photos()[b], "the two frames show the same photo: %s" % photos())
        before = photos()
        swapped = list(before)
        swapped[a], swapped[b] = before[b], before[a]
        drag(centre(shown[a]), centre(shown[b]), hold="shift")
        h.wait_until(lambda: photos() == swapped, 30,
                     "the Shift-dragged photo to trade places (the frames show %s, were %s)" % (photos(), before),
                     process)
        wait_idle(client, process)
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: photos() == before, 30, "Ctrl+Z to put the photos back (they show %s)" % photos(),
                     process)
        wait_idle(client, process)

        # Shift-dragged onto the next page's thumbnail in the page strip: the photo leaves this
        # page's frames and the next page, shown by a click on its thumbnail, holds it; Ctrl+Z
        # there puts the page back as it was.
        items = client.find("PageThumbView")["items"]
        current = [i for i, item in enumerate(items) if item["selected"]]
        check(current and current[0] + 1 < len(items), "no page after the shown one in the strip: %s" % items)
        moved = before[a]
        drag(centre(shown[a]), centre(items[current[0] + 1]), hold="shift")
        h.wait_until(lambda: before.count(moved) - photos().count(moved) == 1, 30,
                     "the photo %s to leave the page (it shows %s)" % (moved, photos()), process)
        wait_idle(client, process)
        click(*centre(client.find("PageThumbView")["items"][current[0] + 1]))
        h.wait_until(lambda: client.find("PageThumbView")["items"][current[0] + 1]["selected"], 30,
                     "the next page shown", process)
        wait_idle(client, process)
        h.wait_until(lambda: moved in photos(), 30, "%s on the next page (it shows %s)" % (moved, photos()), process)
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: moved not in photos() or client.find("PageThumbView")["items"][current[0]]["selected"],
                     30, "Ctrl+Z to take %s off the next page" % moved, process)
        wait_idle(client, process)
        click(*centre(client.find("PageThumbView")["items"][current[0]]))
        h.wait_until(lambda: client.find("PageThumbView")["items"][current[0]]["selected"], 30,
                     "the page shown again", process)
        wait_idle(client, process)
        h.wait_until(lambda: photos() == before, 30, "the page as it was (it shows %s, was %s)" % (photos(), before),
                     process)

        # A large zoom widens the designer beyond its box; "Whole page size", the last entry,
        # fits it again at once, the scrolled content with it.
        choose_zoom(client, click, ["End", "Up", "Return"], process)
        box = client.find("ScrollBox")
        h.wait_until(lambda: client.find("ProductDesigner")["width"] > box["width"], 30, "the zoomed designer", process)
        choose_zoom(client, click, ["End", "Return"], process)
        check(text_of(client, "ZoomCB") == "Whole page size" or (text_of(client, "ZoomCB") or "").endswith("%"),
              "the zoom box reads %r" % text_of(client, "ZoomCB"))
        for name in ("ProductDesigner", "DesignerContent"):
            control = client.find(name)
            check(control["width"] <= box["width"] and control["height"] <= box["height"],
                  "%s is %dx%d in a %dx%d box after the fit" % (name, control["width"], control["height"],
                                                                box["width"], box["height"]))

        # The wizard from the navigation bar: the shipped book's photos are the lab's, not a folder
        # the customer chose, so the wizard's tree opens among the customer's own; the customer
        # opens a folder of photos there, and "Add all" takes them.
        h.demo_photo_folder(started.home, args.source_root)
        h.click_control(client, click, "XNFAction_StartPhotobookWizard")
        h.wait_until(lambda: visible(client, "PhotobookWizard3") or visible(client, "FormInfoBox"), 60,
                     "the wizard or the question about the changed book", process)
        if visible(client, "FormInfoBox"):
            h.click_control(client, click, "FormInfoBox/NoButton")
        client.wait_visible("PhotobookWizard3", 60, process)
        pass_to_photos_page(client, click, process)
        view = "PhotobookWizard3/PictureSelectImageView"
        h.click_tree_folder(client, click, "PhotobookWizard3/TreeView", h.DEMO_PHOTO_FOLDER, process)
        h.wait_until(lambda: client.find(view)["cells"], 60, "the photos of the wizard's folder view", process)
        wait_idle(client, process)
        shown = client.find(view)["cells"]
        check(all(os.path.splitext(c["file"])[1].lower() in (".jpg", ".jpeg") for c in shown),
              "the wizard shows other files: %s" % [c["file"] for c in shown])
        h.click_control(client, click, "PhotobookWizard3/AddAllButton")
        wanted = "Photos chosen for your photo book: %d" % len(shown)
        h.wait_until(lambda: text_of(client, "PhotobookWizard3/SelectionCountLabel") == wanted, 30,
                     "%r (it reads %r)" % (wanted, text_of(client, "PhotobookWizard3/SelectionCountLabel")), process)
        pages = text_of(client, "PhotobookWizard3/FilledPagesLabel") or ""
        check(not pages.startswith("0/"), "the wizard counts %r pages for %d photos" % (pages, len(shown)))


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
