"""The photo organizer of the built program under an X server (with_xvfb.py), with real X input only.

The customer's home holds a folder of three photos (JPEG files laid out here) that the folder tree shows
on opening (the folder the customer had open last time, stored as the tree's path of captions). Right
after the start the organizer is opened from the navigation bar, the photos are selected (a click
into the picture view, Ctrl+A) and "Add to print order" is pressed as the first thing after the start:
the prints page then counts the three prints in its price line. Back in the organizer the folder
tree's own menu (a right click on the folder) makes a new folder, whose name is typed at once, and
refreshes the tree (before that F5 in the picture view shows a photo copied into the folder from
outside, its new picture once a tool rewrote it keeping the file's date, which the folder's watch
does not see, and drops it once removed); the last photo, dragged onto the first in the picture view, takes its place there;
the three photos, dragged from the picture view onto the new folder, move there.
In the new folder the picture view's keys act: Ctrl+A and Ctrl+C, Ctrl+V in another folder
copies them there (and the status counts them), then Del in the new folder, whose question is
answered Yes: the photos go to the user's trash (made where the desktop's rules put
it, never in the program's folder), and the status counts the photos left. Ctrl+X in the other
folder and Ctrl+V in the emptied one move them back; the zoom slider's thumb dragged to its end
makes the thumbnails larger, to its start smaller; "Include subdirectories" on the parent folder
shows the photos of its folders.

  organizer_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, drag, xdotool  # noqa: E402
from photobook_designer_test import read_png, region  # noqa: E402

PHOTOS = ("beach.jpg", "dunes.jpg", "harbour.jpg")
# A picture unlike the photos: upright, of other colours.
OTHER_PICTURE = "Scan_01.jpg"


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def text_of(client, name):
    control = client.find(name)
    return control.get("text") if control else None


def make_photos(folder, source_root):
    """Three photos, real JPEG files: the demo lab's sample pictures under the customer's names."""
    os.makedirs(folder)
    samples = os.path.join(source_root, "data", "Samples", "Demo-files")
    pictures = sorted(name for name in os.listdir(samples) if name.lower().endswith(".jpg"))
    check(pictures, "no sample JPEGs in " + samples)
    for index, name in enumerate(PHOTOS):
        with open(os.path.join(samples, pictures[index % len(pictures)]), "rb") as source:
            data = source.read()
        check(data[:2] == b"\xff\xd8", "not a JPEG file: " + pictures[index % len(pictures)])
        with open(os.path.join(folder, name), "wb") as target:
            target.write(data)


def cell_picture(client, work, name, process):
    """The pixels the picture view shows for the photo of that name, once it is idle."""
    h.wait_until(lambda: client.request(cmd="idle").get("idle"), 60, "the picture view to be idle", process)
    viewer = client.find("ImageViewer")
    cell = next((c for c in viewer["cells"] if os.path.basename(c["file"]) == name), None)
    check(cell is not None, "no %s in the picture view" % name)
    path = os.path.join(work, "viewer.png")
    client.request(cmd="screenshot", name="ImageViewer", path=path)
    return region(read_png(path), dict(cell, x=cell["x"] - viewer["x"], y=cell["y"] - viewer["y"]))


def key(*names):
    xdotool = shutil.which("xdotool")
    if not xdotool:
        raise h.HarnessError("xdotool is needed to type keys")
    subprocess.run([xdotool, "key", "--clearmodifiers", *names], check=True, timeout=60)


def click_into(client, click, name, dx, dy):
    control = client.find(name)
    check(control is not None and control["visible"], "no visible " + name)
    click(control["x"] + dx, control["y"] + dy)


def photo_count(client):
    match = re.match(r"(\d+) photos?$", text_of(client, "SelectionCountLabel") or "")
    return int(match.group(1)) if match else None


def open_organizer(client, click, process, photos=3):
    """The organizer from the navigation bar, on the folder of last time: waits until its picture
    view counts that many photos."""
    client.wait_visible("XNFAction_Organizing", 60, process)
    h.click_control(client, click, "XNFAction_Organizing")
    client.wait_visible("FrameOrganizing", 60, process)
    client.wait_visible("ImageViewer", 60, process)
    h.wait_until(lambda: photo_count(client) == photos, 60, "the %d photos in the organizer" % photos, process)


def tree_node(client, caption):
    """The organizer tree's row of that caption, as the screen shows it, or None."""
    tree = client.find("FrameOrganizing/TreeView")
    for node in (tree or {}).get("nodes", []):
        if node["text"] == caption:
            return node
    return None


def menu_entry(client, caption):
    menu = client.find("TreeViewPopupMenu")
    for item in (menu or {}).get("items", []) if menu and menu["visible"] else []:
        if item["text"] == caption:
            return item
    return None


def tree_menu_choose(client, click, process, node_caption, entry_caption):
    """A right click on the folder opens the tree's menu; a click on the entry runs it."""
    node = tree_node(client, node_caption)
    check(node is not None, "no folder %s in the tree" % node_caption)
    xdotool("mousemove", "--sync", *centre(node))
    xdotool("click", "3")
    h.wait_until(lambda: menu_entry(client, entry_caption) is not None, 30,
                 "the tree's menu with %s" % entry_caption, process)
    entry = menu_entry(client, entry_caption)
    check(entry["enabled"], "%s is disabled in the tree's menu" % entry_caption)
    click(*centre(entry))


def drag_zoom_thumb(client, to_end):
    """The zoom slider's thumb dragged by hand past the end (or the start) of its track."""
    slider = client.find("ZoomSlider")
    check(slider and slider["visible"] and "thumb" in slider, "no visible zoom slider with its thumb")
    thumb = slider["thumb"]
    start = centre(thumb)
    if slider["width"] >= slider["height"]:
        end = (slider["x"] + slider["width"] + 20 if to_end else slider["x"] - 20, start[1])
    else:
        end = (start[0], slider["y"] + slider["height"] + 20 if to_end else slider["y"] - 20)
    drag(start, end)


def holiday_program(args, work, extra=()):
    """The program on a home whose Pictures/Holiday folder holds the demo photos (and copies of the
    files `extra` names, by their own names), the folder the customer had open in the folder tree
    last time (see gui_harness.running_program)."""
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    make_photos(os.path.join(home, "Pictures", "Holiday"), args.source_root)
    for path in extra:
        shutil.copyfile(path, os.path.join(home, "Pictures", "Holiday", os.path.basename(path)))
    with open(os.path.join(home, ".config", "photoorder", "registry.ini"), "a", encoding="utf-8") as registry:
        # The captions from the folder up to the desktop, as the tree stores them (the home
        # folder shows under the desktop by its name).
        registry.write('DemoLab\\PhotoOrder\\LastTreeViewPath="Holiday,Pictures,%s,Desktop"\n'
                       % os.path.basename(home))
    return h.running_program(args, folder, home, os.path.join(work, "on", "gui.sock"))


def run(args, work):
    with holiday_program(args, work) as started:
        client, click, process, folder, home = (started.client, started.click, started.process, started.folder,
                                                started.home)
        photos = os.path.join(home, "Pictures", "Holiday")

        # The organizer from the navigation bar, on the folder of last time.
        open_organizer(client, click, process)

        # Select them (the keys act in the picture view) and add them to the print order.
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        h.wait_until(lambda: client.find("OrderButton")["enabled"], 30, "an enabled Add to print order", process)
        h.click_control(client, click, "OrderButton")
        client.wait_visible("FrameSetupPrints", 60, process)
        client.wait_visible("PriceLabel", 30, process)
        h.wait_until(lambda: (text_of(client, "PriceLabel") or "").startswith("Sum: 3 "), 60,
                     "three prints in the price line (it reads %r)" % text_of(client, "PriceLabel"), process)

        # Back in the organizer: the tree's menu makes a new folder, named at once.
        h.click_control(client, click, "XNFAction_Organizing")
        client.wait_visible("FrameOrganizing", 60, process)
        h.wait_until(lambda: photo_count(client) == 3, 60, "the three photos again", process)
        # F5 in the picture view reads the folder again: a photo copied in from outside shows;
        # rewritten by a tool that keeps the file's date (which the folder's watch cannot tell
        # from no change), it shows its new picture; it is gone once it is removed again.
        extra = os.path.join(photos, "Extra.jpg")
        before = None
        for change, count in (("added", 4), ("rewritten", 4), ("removed", 3)):
            if change == "added":
                shutil.copyfile(os.path.join(photos, PHOTOS[0]), extra)
            elif change == "rewritten":
                before = cell_picture(client, work, "Extra.jpg", process)
                kept = os.stat(extra)
                shutil.copyfile(os.path.join(args.source_root, "data", "Samples", "Pictures", OTHER_PICTURE), extra)
                os.utime(extra, ns=(kept.st_atime_ns, kept.st_mtime_ns))
            else:
                os.remove(extra)
            click_into(client, click, "ImageViewer", 20, 20)
            key("F5")
            h.wait_until(lambda: photo_count(client) == count, 60, "%d photos after F5, a photo %s" % (count, change),
                         process)
            if change == "rewritten":
                h.wait_until(lambda: cell_picture(client, work, "Extra.jpg", process) != before, 60,
                             "the rewritten photo's new picture after F5", process)
        tree_menu_choose(client, click, process, "Holiday", "New folder")
        h.wait_until(lambda: os.path.isdir(os.path.join(photos, "New folder")), 30, "the new folder", process)
        h.wait_until(lambda: tree_node(client, "New folder") is not None, 30, "the new folder in the tree", process)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "50", "Album")
        key("Return")
        album = os.path.join(photos, "Album")
        h.wait_until(lambda: os.path.isdir(album), 30, "the new folder named Album", process)
        # Refresh from the same menu; a folder made outside shows up.
        os.mkdir(os.path.join(photos, "Outside"))
        tree_menu_choose(client, click, process, "Holiday", "Refresh")
        h.wait_until(lambda: tree_node(client, "Outside") is not None and tree_node(client, "Album") is not None, 30,
                     "the refreshed tree", process)

        # The three photos dragged from the picture view onto the new folder move there.
        click(*centre(tree_node(client, "Holiday")))
        h.wait_until(lambda: photo_count(client) == 3, 60, "the three photos before the drag", process)

        # The last photo, dragged onto the first, takes its place in the picture view (no grouping
        # orders them); while the drag rests there the marker shows where it lands.
        def shown_order():
            return [os.path.basename(c["file"]) for c in client.find("ImageViewer")["cells"]]
        h.wait_until(lambda: shown_order() == list(PHOTOS), 30, "the photos by name (%s)" % shown_order(), process)
        cells = client.find("ImageViewer")["cells"]
        click(*centre(cells[2]))
        h.wait_until(lambda: [c["selected"] for c in client.find("ImageViewer")["cells"]] == [False, False, True], 30,
                     "the last photo alone selected", process)
        start, end = centre(cells[2]), centre(cells[0])
        xdotool("mousemove", "--sync", *start)
        xdotool("mousedown", "1")
        for i in range(1, 17):
            xdotool("mousemove", "--sync", start[0] + (end[0] - start[0]) * i // 16,
                    start[1] + (end[1] - start[1]) * i // 16)
        try:
            h.wait_until(lambda: client.find("ImageViewer")["cells"][0]["dropTarget"], 30,
                         "the drop marker on the first photo", process)
        finally:
            xdotool("mouseup", "1")
        expected = [PHOTOS[2], PHOTOS[0], PHOTOS[1]]
        h.wait_until(lambda: shown_order() == expected, 30, "the order %s (it is %s)" % (expected, shown_order()),
                     process)
        check(not any(c["dropTarget"] for c in client.find("ImageViewer")["cells"]), "the drop marker stayed")
        check(sorted(os.listdir(photos)) == sorted(PHOTOS + ("Album", "Outside")), "the folder changed: %s"
              % os.listdir(photos))

        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        # The keys reach a busy program later than the socket's next question.
        h.wait_until(lambda: (lambda cells: len(cells) == 3 and all(c["selected"] for c in cells))(
            client.find("ImageViewer")["cells"]), 30, "the three photos selected by Ctrl+A", process)
        cells = client.find("ImageViewer")["cells"]
        drag(centre(cells[0]), centre(tree_node(client, "Album")))
        h.wait_until(lambda: sorted(os.listdir(album)) == sorted(PHOTOS), 30, "the photos in Album", process)
        check(not any(os.path.exists(os.path.join(photos, name)) for name in PHOTOS), "a photo stayed behind")

        # In the new folder: Ctrl+A, Ctrl+C; Ctrl+V in another; Del.
        photos = album
        click(*centre(tree_node(client, "Album")))
        h.wait_until(lambda: photo_count(client) == 3, 60, "the three photos in Album", process)
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        key("ctrl+c")
        # Pasted into the other folder (empty so far), they are copied there and counted.
        outside = os.path.join(os.path.dirname(album), "Outside")
        click(*centre(tree_node(client, "Outside")))
        h.wait_until(lambda: photo_count(client) == 0, 60, "the empty folder Outside", process)
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+v")
        h.wait_until(lambda: sorted(os.listdir(outside)) == sorted(PHOTOS), 30, "the photos pasted into Outside",
                     process)
        h.wait_until(lambda: photo_count(client) == 3, 30, "the status to count the pasted photos", process)
        click(*centre(tree_node(client, "Album")))
        h.wait_until(lambda: photo_count(client) == 3, 60, "the three photos in Album again", process)
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        key("Delete")
        # The question whether to move them to the trash: Yes.
        h.wait_until(lambda: (client.find("FormInfoBox") or {}).get("visible"), 30, "the trash question", process)
        h.click_control(client, click, "FormInfoBox/YesButton")
        trash = os.path.join(home, "data", "Trash", "files")
        h.wait_until(lambda: os.path.isdir(trash) and sorted(os.listdir(trash)) == sorted(PHOTOS), 30,
                     "the photos in the user's trash", process)
        check(not any(os.path.exists(os.path.join(photos, name)) for name in PHOTOS), "a photo is still in its folder")
        h.wait_until(lambda: photo_count(client) == 0, 30, "the status to count no photos", process)
        for root, dirs, _files in os.walk(folder):
            check(not [d for d in dirs if "trash" in d.lower()], "a trash folder in the program's folder: " + root)

        # Ctrl+X in Outside, Ctrl+V in the emptied Album: the photos move back.
        click(*centre(tree_node(client, "Outside")))
        h.wait_until(lambda: photo_count(client) == 3, 60, "the three photos in Outside", process)
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        key("ctrl+x")
        click(*centre(tree_node(client, "Album")))
        h.wait_until(lambda: photo_count(client) == 0, 60, "the emptied Album", process)
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+v")
        h.wait_until(lambda: sorted(os.listdir(album)) == sorted(PHOTOS), 30, "the cut photos pasted into Album",
                     process)
        h.wait_until(lambda: not any(os.path.exists(os.path.join(outside, name)) for name in PHOTOS), 30,
                     "the cut photos gone from Outside", process)

        # The zoom slider: its thumb dragged to the track's end makes the thumbnails larger, to its
        # start smaller than they were.
        h.wait_until(lambda: photo_count(client) == 3, 60, "the three photos in Album for the zoom", process)
        h.wait_until(lambda: client.request(cmd="idle").get("idle"), 60, "the picture view to be idle", process)
        width = client.find("ImageViewer")["cells"][0]["width"]
        for end, grows in ((True, True), (False, False)):
            drag_zoom_thumb(client, end)
            h.wait_until(lambda: (client.find("ZoomSlider")["position"] == client.find("ZoomSlider")["max" if end else "min"]),
                         30, "the slider at its %s (%s)" % ("end" if end else "start", client.find("ZoomSlider")["position"]),
                         process)
            h.wait_until(lambda: (client.find("ImageViewer")["cells"][0]["width"] > width) == grows
                         and client.find("ImageViewer")["cells"][0]["width"] != width, 30,
                         "the thumbnails %s than %d pixels (%d)" % ("wider" if grows else "narrower", width,
                                                                   client.find("ImageViewer")["cells"][0]["width"]),
                         process)

        # "Include subdirectories" on the parent folder, which holds no photo of its own, shows the
        # photos of its folders; off again, none.
        click(*centre(tree_node(client, "Holiday")))
        h.wait_until(lambda: photo_count(client) == 0, 60, "no photos of Holiday's own", process)
        h.click_control(client, click, "RecursiveSearchCheckBox")
        h.wait_until(lambda: photo_count(client) == 3, 60, "the photos of Holiday's folders", process)
        h.click_control(client, click, "RecursiveSearchCheckBox")
        h.wait_until(lambda: photo_count(client) == 0, 60, "Holiday's own photos again", process)


def main():
    return h.test_main(run)

if __name__ == "__main__":
    sys.exit(main())
