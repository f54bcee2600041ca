"""The photo book page's photos tab and its element menu with real X input, on the built program
under an X server (with_xvfb.py): the demo photo book handed over by a second start opens in the
page; a file manager then opens two photos with the program, and the page's picture source menu
offers the clipboard, which, chosen, shows the two photos in place of the folders; choosing
"Year" in the grouping button's menu names it on the button; a right click on a photo of the page
shows "Unilateral guide allowed." checked, a click on it takes the check off; that photo, pressed
and dragged off the page onto the clipboard's photos, joins the clipboard once (a second drop adds
nothing) and stays on the page; a clipboard photo clicked, right-clicked, and "Remove selected
pictures" in its menu takes it out of the clipboard. No sanitizer report. The test socket only finds controls and reads them.

  photobook_sources_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, drag, xdotool  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402

HANDED_OVER = "handed the pictures over to the running instance"
GUIDE = "ActionToggleSnapOnlyWithinOwnPrintDef"


def wait_idle(client, process):
    h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program to be idle", process)


def menu_entry(client, menu, test):
    found = client.find(menu)
    for item in (found or {}).get("items", []) if found and found["visible"] else []:
        if test(item):
            return item
    return None


def open_with_program(folder, home, socket_path, files):
    """A start of the program with the files, as a file manager makes it; its standard error."""
    run = subprocess.run([os.path.join(folder, "photoorder"), *files], cwd=home,
                         env=h.environment(home, socket_path), capture_output=True, text=True, timeout=180)
    check(run.returncode == 0, "the second start ended with %s:\n%s" % (run.returncode, run.stderr))
    return run.stderr


def clipboard_files(client):
    view = client.find("FramePhotoBook/ImportImageView")
    if not view or not view["visible"]:
        return None
    return sorted(os.path.basename(cell["file"]) for cell in view.get("cells", []))


def clipboard_paths(client):
    view = client.find("FramePhotoBook/ImportImageView")
    return [cell["file"] for cell in (view or {}).get("cells", []) if cell.get("file")]


def largest_photo(client):
    designer = client.find("ProductDesigner")
    photos = [f for f in designer.get("frames", []) if f["visible"] and f.get("file")]
    check(photos, "the page shows no photo")
    return max(photos, key=lambda f: f["width"] * f["height"])


def guide_entry(client, process):
    """Right-clicks the largest photo of the page and returns the guide's entry of its menu."""
    photo = largest_photo(client)
    xdotool("mousemove", "--sync", *centre(photo))
    xdotool("click", "3")
    return h.wait_until(lambda: menu_entry(client, "DesignerPopupMenu", lambda i: i["name"] == GUIDE), 30,
                        "the guide's entry in the photo's menu", process)


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to click")
    photos = os.path.join(work, "Opened")
    os.makedirs(photos)
    demo = os.path.join(args.source_root, "data", "Samples", "Demo-files")
    handed = []
    for name in ("File_001.jpg", "File_002.jpg"):
        shutil.copy2(os.path.join(demo, name), os.path.join(photos, name))
        handed.append(os.path.join(photos, name))
    with h.demo_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        folder, home, socket_path = started.folder, started.home, started.socket_path
        client.wait_visible("FramePhotoBook/FolderButton", 30, process)
        wait_idle(client, process)

        # Two photos opened with the program go to its picture clipboard; the source menu offers
        # it and, chosen, the photos tab shows them.
        errors = open_with_program(folder, home, socket_path, handed)
        check(HANDED_OVER in errors, "the second start said: %r" % errors)
        h.click_control(client, click, "FramePhotoBook/FolderButton")
        entry = h.wait_until(lambda: menu_entry(client, "SourceMenu", lambda i: i["text"].replace("&", "") == "Clipboard"),
                             30, "the clipboard in the source menu", process)
        click(*centre(entry))
        shown = h.wait_until(lambda: clipboard_files(client), 60, "the clipboard's photos", process)
        check(shown == ["File_001.jpg", "File_002.jpg"], "the clipboard shows %s" % shown)
        check(not visible(client, "FramePhotoBook/MyPicImageView"), "the folder's pictures still show")

        # The grouping chosen from the grouping button names itself there.
        h.click_control(client, click, "FramePhotoBook/SortingDropDownButton")
        year = h.wait_until(lambda: menu_entry(client, "GroupButtonPopup", lambda i: i["text"] == "Year"), 30,
                            "the grouping menu", process)
        click(*centre(year))
        h.wait_until(lambda: text_of(client, "FramePhotoBook/SortingDropDownButton") == "Year", 30,
                     "the grouping button to read Year (it reads %r)"
                     % text_of(client, "FramePhotoBook/SortingDropDownButton"), process)

        # The guide rule in the photo's menu: checked at first, a click takes the check off.
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") not in ("Cover", None), 30, "the next page", process)
        wait_idle(client, process)
        entry = guide_entry(client, process)
        check(entry["text"].replace("&", "") == "Unilateral guide allowed.", "the entry reads %r" % entry["text"])
        check(entry["checked"], "the guide rule starts unchecked")
        click(*centre(entry))
        h.wait_until(lambda: not visible(client, "DesignerPopupMenu"), 30, "the menu to close", process)
        entry = guide_entry(client, process)
        check(not entry["checked"], "the click left the guide rule checked")
        xdotool("key", "Escape")
        h.wait_until(lambda: not visible(client, "DesignerPopupMenu"), 30, "the menu to close", process)

        # A photo of the page, pressed and dragged off the page onto the clipboard's photos, joins
        # the clipboard; the page keeps it. A second drop of it adds nothing.
        wait_idle(client, process)
        photo = largest_photo(client)
        for attempt in range(2):
            drag(centre(photo), centre(client.find("FramePhotoBook/ImportImageView")))
            h.wait_until(lambda: photo["file"] in clipboard_paths(client), 60,
                         "the dropped photo in the clipboard (it shows %s)" % clipboard_paths(client), process)
            wait_idle(client, process)
            shown = clipboard_paths(client)
            check(len(shown) == 3 and sorted(os.path.basename(p) for p in shown if p != photo["file"])
                  == ["File_001.jpg", "File_002.jpg"], "the clipboard shows %s" % shown)
            check(photo["file"] in [f.get("file") for f in client.find("ProductDesigner").get("frames", [])],
                  "the page lost the dragged photo")

        # The clipboard's menu: a photo clicked, then right-clicked; "Remove selected pictures"
        # takes it out of the clipboard, the others stay.
        wait_idle(client, process)

        def clipboard_cell(name):
            cells = client.find("FramePhotoBook/ImportImageView")["cells"]
            found = [c for c in cells if os.path.basename(c["file"]) == name]
            return found[0] if found else None
        click(*centre(clipboard_cell("File_001.jpg")))
        h.wait_until(lambda: clipboard_cell("File_001.jpg")["selected"], 30, "the clicked photo selected", process)
        xdotool("click", "3")
        entry = h.wait_until(lambda: menu_entry(client, "FramePhotoBook/ThumbPopupMenu",
                                                lambda i: i["name"] == "RemoveSelectedMenuItem"),
                             30, "Remove selected pictures in the photos' menu", process)
        check(entry["enabled"], "Remove selected pictures is disabled with a photo selected")
        click(*centre(entry))
        h.wait_until(lambda: clipboard_cell("File_001.jpg") is None, 30, "the photo out of the clipboard", process)
        shown = clipboard_paths(client)
        check(len(shown) == 2 and photo["file"] in shown and "File_002.jpg" in [os.path.basename(p) for p in shown],
              "the clipboard shows %s" % shown)


def main():
    return h.test_main(run, prefix="woc-pbsources-")


if __name__ == "__main__":
    sys.exit(main())
