"""The rotation bar on every road that takes photos into a product, on the built program under an X
server (with_xvfb.py), with real X input only. The customer's pictures folder holds a photo whose
camera stored it sideways (its EXIF orientation says "turn a quarter clockwise", a demo lab
sample) beside an upright one; on each road, in turn, its picture view shows the folder with the
bar above the photos, whose "Auto-Rotation" turns the sideways photo's file upright (width and
height swap, the orientation mark goes) and leaves the upright one as it was:

  road                                          how the folder is reached
  the photo book wizard's photos page           the navigation bar's "Photo book", Next to the
                                                photos (the wizard opens the pictures folder);
                                                the wizard is cancelled afterwards (Yes to its
                                                question)
  the prints page                               the navigation bar's "Prints"; in the folder tree
                                                the home folder clicked, opened, "Pictures" typed
  the photo book page's photos tab              the demo photo book handed over by a second
                                                start; its folder tree as on the prints page

Before each road the sideways photo is put back as the camera stored it. No sanitizer report.
The test socket only finds controls and reads what they hold.

  rotation_roads_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402
from photobook_wizard_test import pass_to_photos_page, wait_idle  # noqa: E402
from rotation_bar_test import SIDEWAYS, jpeg_facts  # noqa: E402

UPRIGHT = "Beach_01.jpg"


def put_sideways(folder, source_root):
    shutil.copyfile(os.path.join(source_root, "data", "Samples", "Pictures", SIDEWAYS), os.path.join(folder, SIDEWAYS))
    check(jpeg_facts(os.path.join(folder, SIDEWAYS)) == (640, 480, 6), "the sideways sample changed")


def open_pictures(client, click, process, tree, home):
    """The tree's home folder clicked and opened (Right), "Pictures" typed: the tree goes there."""
    name = os.path.basename(home)
    h.click_tree_folder(client, click, tree, (name,), process)
    h.xdotool("key", "Right")

    def pictures_below_home():
        # Opened, the home folder shows its "Pictures" among its own rows (indented below it). Typed
        # before, the search went on to the next "Pictures" the tree shows: the lab's samples'.
        nodes = (client.find(tree) or {}).get("nodes", [])
        at = next((i for i, n in enumerate(nodes) if n["text"] == name), None)
        if at is None or not nodes[at].get("expanded"):
            return False
        for n in nodes[at + 1:]:
            if n["x"] <= nodes[at]["x"]:
                return False
            if n["text"] == "Pictures":
                return True
        return False
    h.wait_until(pictures_below_home, 30, "the home folder's Pictures in the tree", process)
    wait_idle(client, process)
    h.xdotool("type", "--delay", "60", "Pictures")
    h.wait_until(lambda: text_of(client, tree) == "Pictures", 30, "the tree on Pictures (it is on %r)"
                 % text_of(client, tree), process)


def auto_rotate(client, click, process, page, view, folder):
    """The road's bar offers Auto-Rotation for the view's folder; a click turns the sideways photo
    upright and no other."""
    def shown():
        return sorted(c["file"] for c in client.find(page + "/" + view)["cells"] if c["file"])
    try:
        h.wait_until(lambda: sorted(os.path.basename(f) for f in shown()) == sorted([SIDEWAYS, UPRIGHT]), 60,
                     "the folder's two photos in %s" % view, process)
    except h.HarnessError as e:
        raise h.HarnessError("%s (it shows %s)" % (e, shown()))
    upright = h.content_of(os.path.join(folder, UPRIGHT))
    button = page + "/AutoRotateButton"
    client.wait_visible(button, 60, process)
    wait_idle(client, process)
    h.click_control(client, click, button)
    turned = os.path.join(folder, SIDEWAYS)
    h.wait_until(lambda: (jpeg_facts(turned) or (0, 0, 0))[:2] == (480, 640), 60,
                 "the sideways photo turned upright on %s (it is %s)" % (page, jpeg_facts(turned)), process)
    check(jpeg_facts(turned)[2] in (None, 1), "the turned photo still says orientation %s" % jpeg_facts(turned)[2])
    check(h.content_of(os.path.join(folder, UPRIGHT)) == upright, "the upright photo was changed on %s" % page)
    wait_idle(client, process)


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    pictures = os.path.join(home, "Pictures")
    os.makedirs(pictures)
    shutil.copyfile(os.path.join(args.source_root, "data", "Samples", "Pictures", UPRIGHT),
                    os.path.join(pictures, UPRIGHT))
    with h.running_program(args, folder, home, os.path.join(work, "on", "gui.sock")) as started:
        client, click, process = started.client, started.click, started.process
        client.wait_visible("XNFAction_StartPhotobookWizard", 60, process)

        # The wizard: its photos page opens on the pictures folder.
        put_sideways(pictures, args.source_root)
        h.click_control(client, click, "XNFAction_StartPhotobookWizard")
        client.wait_visible("PhotobookWizard3", 60, process)
        pass_to_photos_page(client, click, process)
        auto_rotate(client, click, process, "PhotobookWizard3", "PictureSelectImageView", pictures)
        h.click_control(client, click, "PhotobookWizard3/CancelButton")
        h.wait_until(lambda: not visible(client, "PhotobookWizard3") or visible(client, "FormInfoBox"), 60,
                     "the wizard to close or ask", process)
        if visible(client, "FormInfoBox"):
            print("the wizard asks: %r" % text_of(client, "FormInfoBox/Browser"), flush=True)
            h.click_control(client, click, "FormInfoBox/YesButton")
        h.wait_until(lambda: not visible(client, "PhotobookWizard3"), 60, "the wizard to close", process)

        # The prints page.
        put_sideways(pictures, args.source_root)
        h.open_prints_page(client, click, process)
        wait_idle(client, process)
        open_pictures(client, click, process, "TreeView", home)
        auto_rotate(client, click, process, "FrameSetupPrints", "ThumbImageView", pictures)

        # The photo book page's photos tab.
        put_sideways(pictures, args.source_root)
        h.open_document(folder, home, started.socket_path, "DemoPhotoBook.pbf")
        client.wait_visible("ProductDesigner", 60, process)
        h.wait_until(lambda: text_of(client, "PageNameLabel") == "Cover", 30, "the cover in the designer", process)
        h.click_control(client, click, "PicturesTabButton")
        wait_idle(client, process)
        # The tree shows the book's folder, the computer's folders open down to it: Home takes it
        # to its top, Down and Left close the computer, and the home folder shows beside it (else
        # the computer's own "home" came first).
        h.click_control(client, click, "MyPicTreeView")
        h.xdotool("key", "Home")
        wait_idle(client, process)
        h.xdotool("key", "Down", "Left")

        def computer_closed():
            nodes = (client.find("MyPicTreeView") or {}).get("nodes", [])
            return any(n["text"] == "Computer" and n.get("selected") and not n.get("expanded") for n in nodes)
        h.wait_until(computer_closed, 30, "the computer closed in the tree", process)
        open_pictures(client, click, process, "MyPicTreeView", home)
        auto_rotate(client, click, process, "FramePhotoBook", "MyPicImageView", pictures)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
