"""The photo book wizard's rules on the built program under an X server (with_xvfb.py), with real X
input: the wizard, started from the navigation bar, opens its photos on the customer's pictures
folder; a photo pressed there and dragged over the "Composition" tab opens that tab and, dropped
on the composition, is chosen, and the composition's Delete key takes it out again; the wizard shows a folder of the customer's, chosen in its folder tree, that holds more photos than
the book has pages; with a specific layout chosen on the "Page Layout" tab, "Add all" fills the book and tells how many photos found no place; the "Info" link then tells what to do about
them, its "Composition" button opening that tab; a further "Add all" is refused with
"The maximal size of the photo album has been reached. The photos cannot be added." and the
selection stays as it was. The wizard's Help button opens the help on the wizard. No sanitizer
report. The test socket only finds controls and reads what they hold.

  photobook_wizard_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported test leaves no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402

# More photos than the largest demo book has pages (100), even at two photos a page.
PHOTO_COUNT = 230
WIZARD = "PhotobookWizard3/"
FULL_TEXT = "The maximal size of the photo album has been reached. The photos cannot be added."


def wait_idle(client, process):
    h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program to be idle", process)


def many_photos(home, source_root):
    """A folder in the customer's home with PHOTO_COUNT photos."""
    folder = os.path.join(home, "ManyPhotos")
    os.makedirs(folder)
    sample = os.path.join(source_root, "data", "Samples", "Demo-files", "File_001.jpg")
    for i in range(PHOTO_COUNT):
        target = os.path.join(folder, "Photo_%03d.jpg" % (i + 1))
        try:
            os.link(sample, target)
        except OSError:
            shutil.copy2(sample, target)
    return folder


def customer_pictures(home, source_root):
    """The customer's pictures folder with three photos."""
    folder = os.path.join(home, "Pictures")
    os.makedirs(folder, exist_ok=True)
    for name in ("Beach_01.jpg", "Beach_02.jpg", "Beach_03.jpg"):
        shutil.copy2(os.path.join(source_root, "data", "Samples", "Pictures", name), os.path.join(folder, name))
    return folder


def message(client, process):
    """The text of the message box that shows now."""
    client.wait_visible("FormInfoBox", 60, process)
    return text_of(client, "FormInfoBox/Browser") or ""


def show_tab(client, click, shown, process):
    """Clicks along the wizard's tab bar until the control `shown` of the wanted tab is visible."""
    bar = client.find(WIZARD + "qt_tabwidget_tabbar")
    check(bar and bar["visible"], "the wizard shows no tabs")
    for fraction in (0.1, 0.3, 0.5, 0.7, 0.9):
        if visible(client, WIZARD + shown):
            return
        click(bar["x"] + int(bar["width"] * fraction), bar["y"] + bar["height"] // 2)
        wait_idle(client, process)
    h.wait_until(lambda: visible(client, WIZARD + shown), 10,
                 "the tab with %s (a message reads %r)" % (shown, text_of(client, "FormInfoBox/Browser")), process)


def steps(start, end, count):
    """The points of a hand's move from start to end, without start."""
    return [(start[0] + (end[0] - start[0]) * i // count, start[1] + (end[1] - start[1]) * i // count)
            for i in range(1, count + 1)]


def drag_into_composition(client, start, process):
    """Presses on the photo at `start`, moves up to the tabs and along them until the composition
    shows, then down into the composition, and releases there."""
    move = h.move_to(*start)
    if move:
        h.xdotool(*move)
    h.xdotool("mousedown", "1")
    bar = client.find(WIZARD + "qt_tabwidget_tabbar")
    x, y = bar["x"] + 10, bar["y"] + bar["height"] // 2
    for point in steps(start, (x, y), 12):
        h.xdotool("mousemove", "--sync", *point)
    while not visible(client, WIZARD + "PicturesImageView"):
        check(x < bar["x"] + bar["width"], "no tab opened the composition while a photo was dragged over it")
        x += 8
        h.xdotool("mousemove", "--sync", x, y)
        wait_idle(client, process)
    for point in steps((x, y), h.centre(client.find(WIZARD + "PicturesImageView")), 12):
        h.xdotool("mousemove", "--sync", *point)
    h.xdotool("mouseup", "1")


def pass_to_photos_page(client, click, process):
    """Past the introduction and the format list, where they show, each Next click waited out
    (a second click on the photos page would ask for photos)."""
    for before in ("IntroXNFViewer", "FormatSelector"):
        wait_idle(client, process)
        if visible(client, WIZARD + before) and not visible(client, WIZARD + "InsideTabs"):
            h.click_control(client, click, WIZARD + "NextButton")
            h.wait_until(lambda: not visible(client, WIZARD + before), 30, "the page after " + before, process)
    client.wait_visible(WIZARD + "InsideTabs", 30, process)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "100", *names], check=True, timeout=60)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True, timeout=60)


def selected_count(client):
    return text_of(client, WIZARD + "SelectionCountLabel")


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    photos = many_photos(home, args.source_root)
    customer_pictures(home, args.source_root)
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)

        h.click_control(client, click, "XNFAction_StartPhotobookWizard")
        client.wait_visible("PhotobookWizard3", 60, process)
        pass_to_photos_page(client, click, process)
        check(not visible(client, "FormInfoBox"), "a message shows: %r" % text_of(client, "FormInfoBox/Browser"))

        # One layout for every page: the book holds one (or two) photos a page.
        show_tab(client, click, "LayoutManualLabel", process)
        h.click_control(client, click, WIZARD + "LayoutManualLabel")
        client.wait_visible(WIZARD + "LayoutImageView", 30, process)
        wait_idle(client, process)
        layouts = client.find(WIZARD + "LayoutImageView")
        click(layouts["x"] + 60, layouts["y"] + 55)
        wait_idle(client, process)

        show_tab(client, click, "PictureSelectImageView", process)
        # The photos tab opens on the customer's pictures folder.
        view = WIZARD + "PictureSelectImageView"
        h.wait_until(lambda: len(client.find(view)["cells"]) == 3, 60,
                     "the three photos of the customer's pictures folder (the tree is on %r)"
                     % client.find(WIZARD + "TreeView").get("text"), process)
        check(client.find(WIZARD + "TreeView").get("text") == "Pictures",
              "the tree is on %r" % client.find(WIZARD + "TreeView").get("text"))
        # A photo dragged into the composition is chosen; Delete there takes it out again.
        dragged = client.find(view)["cells"][0]
        drag_into_composition(client, h.centre(dragged), process)
        composition = WIZARD + "PicturesImageView"
        h.wait_until(lambda: [c["file"] for c in client.find(composition)["cells"]] == [dragged["file"]], 30,
                     "%s in the composition" % os.path.basename(dragged["file"]), process)
        chosen = "Photos chosen for your photo book: %d"
        check(selected_count(client) == chosen % 1, "after the drop: %r" % selected_count(client))
        click(*h.centre(client.find(composition)["cells"][0]))
        wait_idle(client, process)
        keys("Delete")
        h.wait_until(lambda: not client.find(composition)["cells"], 30, "an empty composition", process)
        h.wait_until(lambda: selected_count(client) == chosen % 0, 30,
                     "%r (it reads %r)" % (chosen % 0, selected_count(client)), process)
        show_tab(client, click, "PictureSelectImageView", process)

        # The customer's folder, in the tree: "home" below the desktop, opened, and the folder
        # found by typing its name.
        tree = client.find(WIZARD + "TreeView")
        click(tree["x"] + 70, tree["y"] + 44)
        wait_idle(client, process)
        keys("Right")
        wait_idle(client, process)
        type_text(os.path.basename(photos))
        h.wait_until(lambda: len(client.find(view)["cells"]) > 10, 60, "the photos of the customer's folder", process)
        wait_idle(client, process)
        h.click_control(client, click, WIZARD + "AddAllButton")
        # The photos fill the book; those left over are told at once.
        text = message(client, process)
        check("The maximum size of the photobook has been reached." in text, "the message after the add: %r" % text)
        h.click_control(client, click, "FormInfoBox/OKButton")
        h.wait_until(lambda: not visible(client, "FormInfoBox"), 30, "the message to close", process)
        wanted = "Photos chosen for your photo book: %d" % PHOTO_COUNT
        h.wait_until(lambda: selected_count(client) == wanted, 30,
                     "%r (it reads %r)" % (wanted, selected_count(client)), process)

        # The "Info" link beside the page count tells what to do about the photos left over; its
        # "Composition" button opens that tab.
        client.wait_visible(WIZARD + "BookFullInfoButton", 30, process)
        h.click_control(client, click, WIZARD + "BookFullInfoButton")
        text = message(client, process)
        check(text.startswith("You have added more images than the photobook can currently contain."),
              "the Info link's message: %r" % text)
        check(text_of(client, "FormInfoBox/CustomButton_0") == "Composition",
              "the message's first button reads %r" % text_of(client, "FormInfoBox/CustomButton_0"))
        h.click_control(client, click, "FormInfoBox/CustomButton_0")
        h.wait_until(lambda: not visible(client, "FormInfoBox") and visible(client, WIZARD + "PicturesImageView"), 30,
                     "the composition tab", process)
        show_tab(client, click, "PictureSelectImageView", process)

        # The book is full: nothing more is added, and the customer is told why.
        h.click_control(client, click, WIZARD + "AddAllButton")
        text = message(client, process)
        check(text.strip() == FULL_TEXT, "the message of the full book: %r" % text)
        h.click_control(client, click, "FormInfoBox/OKButton")
        h.wait_until(lambda: not visible(client, "FormInfoBox"), 30, "the message to close", process)
        check(selected_count(client) == wanted, "after the refused add: %r" % selected_count(client))

        # Help on the wizard.
        h.click_control(client, click, WIZARD + "HelpButton")
        h.wait_until(lambda: "The photo book wizard" in (text_of(client, "HelpFrame/Browser") or ""), 60,
                     "the help on the wizard (it shows %r)" % (text_of(client, "HelpFrame/Browser") or "")[:80],
                     process)
        client.close()
    finally:
        errors = h.stop_program(process)
    check("Sanitizer" not in errors and "runtime error" not in errors, "sanitizer report:\n" + errors)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
