"""The photo book page's tool column and keys with real mouse and keys, on the built program under
an X server (with_xvfb.py), on the demo photo book handed over by a second start:

  step                                         what the page shows afterwards
  a photo dragged from the picture view        one more frame holds it; Ctrl+Z takes it out, Ctrl+Y back
  Undo, then Redo in the tool column           the photo out of its frame, then back in it
  Auto-Layout, OK to its notice                the page laid out anew, automatic layout on (the
                                               drop-down's menu offers to switch it off)
  Ctrl+Z                                       the former layout, automatic layout off again
  Save menu, "Save as...", a new name          the file is written and named in the title
  another document, then Save menu, "Load..."  the saved book is back with its pages and its photo
  the next size in the page-count box          more pages in the page strip; Undo gives the old count
  the Print button, pages 1-2, OK, Close       two printed pages in the PDF files the printer wrote

No sanitizer report. The test socket only finds controls and reads what they hold.

  photobook_tools_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import glob
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from gui_harness import centre, drag, xdotool  # noqa: E402
from photobook_drag_test import frames, wait_idle  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402


def content(path):
    """The bytes of a picture file, None when there is none."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def strip_count(client):
    return client.find("PageThumbView")["count"]


def file_dialog(client):
    for window in client.request(cmd="windows")["windows"]:
        if window["visible"] and window["class"] == "QFileDialog":
            return window
    return None


def choose_in_menu(client, click, button, menu, caption, process):
    """Opens the button's menu with a click and clicks the entry with the caption."""
    h.click_control(client, click, button)
    opened = client.wait_visible(menu, 30, process)
    items = [i for i in opened["items"] if i["text"].replace("&", "") == caption]
    check(items and items[0]["enabled"], "no enabled %r in %s: %s" % (caption, menu, opened["items"]))
    click(items[0]["x"] + items[0]["width"] // 2, items[0]["y"] + items[0]["height"] // 2)


def answer_file_dialog(client, path, process):
    """Types the file's full name into the open file dialog and confirms it."""
    h.wait_until(lambda: file_dialog(client), 60, "the file dialog", process)
    wait_idle(client, process)
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", "20", path)
    xdotool("key", "Return")
    h.wait_until(lambda: not file_dialog(client), 60, "the file dialog to close", process)


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to drag and to type")
    if not shutil.which("pdftoppm"):
        raise h.HarnessError("pdftoppm is needed to read the printed pages back")
    printed = os.path.join(work, "printed")
    os.makedirs(printed)
    # This machine has no printer: the print dialog's one printer writes PDF files.
    os.environ["WOC_DIRECT_PRINT_PDF"] = os.path.join(printed, "job-%1.pdf")
    with h.demo_book_program(args, work) as started:
        client, click, process = started.client, started.click, started.process
        folder, home, socket_path = started.folder, started.home, started.socket_path
        for name in ("CartBackground", "EditButton", "InsertTextButton", "UndoButton", "RedoButton",
                     "ObjectPagesPanel", "SaveMenuButton", "PrintButton", "CartButton", "PageCountSelectCB"):
            check(visible(client, name), "the page shows no %s" % name)
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") not in ("Cover", None), 30, "the next page", process)
        inner = text_of(client, "PageNameLabel")
        client.wait_visible("MyPicImageView", 30, process)
        h.wait_until(lambda: client.find("MyPicImageView")["cells"], 60, "the photos of the picture view", process)
        wait_idle(client, process)
        h.wait_until(lambda: frames(client), 30, "the frames of the page", process)

        # A photo dragged into a frame; the keys take it out and put it back.
        before = os.path.basename(frames(client)[0]["file"])
        cells = [c for c in client.find("MyPicImageView")["cells"] if os.path.basename(c["file"]) != before]
        check(cells, "the picture view has no photo that the frame does not show already")
        photo = os.path.basename(cells[0]["file"])
        dropped = content(cells[0]["file"])
        check(dropped, "the picture view's %s cannot be read" % photo)

        # Known by content: a saved book keeps its pictures in its own folder under numbered names.
        def holding():
            return sum(content(f["file"]) == dropped for f in frames(client))
        held = holding()
        drag(centre(cells[0]), centre(frames(client)[0]))
        h.wait_until(lambda: holding() == held + 1, 30, "%s in a frame of the page" % photo, process)
        wait_idle(client, process)
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: holding() == held, 30, "Ctrl+Z to take %s out again" % photo, process)
        xdotool("key", "--clearmodifiers", "ctrl+y")
        h.wait_until(lambda: holding() == held + 1, 30, "Ctrl+Y to put %s back" % photo, process)
        wait_idle(client, process)

        # The tool column's undo and redo buttons do the same.
        steps = [
            ("UndoButton", lambda: holding() == held, "Undo to take %s out again" % photo),
            ("RedoButton", lambda: holding() == held + 1, "Redo to put %s back" % photo),
        ]
        for button, done, what in steps:
            h.wait_until(lambda: client.find(button)["enabled"], 30, "%s enabled" % button, process)
            h.click_control(client, click, button)
            h.wait_until(done, 30, what, process)
            wait_idle(client, process)

        # Auto-Layout in the tool column lays the page's area out anew (its notice confirmed);
        # Ctrl+Z gives the page its former layout and switch back in one step. The switch is
        # read in the drop-down's menu: "off for all pages" is offered while some page is on.
        def boxes():
            return [(f["x"], f["y"], f["width"], f["height"]) for f in frames(client)]

        opened = [0]

        def all_off_offered():
            # Each time a little aside from the last: two clicks on one spot within the double
            # click time would be a double click.
            button = client.find("OstrevoDropDownButton")
            opened[0] += 1
            click(button["x"] + button["width"] * (1 + opened[0] % 2) // 3, button["y"] + button["height"] // 2)
            menu = client.wait_visible("OstrevoPopup", 30, process)
            xdotool("key", "Escape")
            h.wait_until(lambda: not visible(client, "OstrevoPopup"), 30, "the menu to close", process)
            items = [i for i in menu["items"] if i["text"].replace("&", "") == "Disable for all pages"]
            check(items, "no entry to switch automatic layout off in %s" % menu["items"])
            return items[0]["enabled"]
        laid = boxes()
        check(not all_off_offered(), "automatic layout is on somewhere before the button")
        h.click_control(client, click, "OstrevoButton")
        client.wait_visible("FormInfoBox", 30, process)
        h.click_control(client, click, "FormInfoBox/OKButton")
        h.wait_until(lambda: not visible(client, "FormInfoBox") and boxes() != laid, 30,
                     "the page laid out anew", process)
        wait_idle(client, process)
        check(all_off_offered(), "the button did not switch automatic layout on")
        xdotool("key", "--clearmodifiers", "ctrl+z")
        h.wait_until(lambda: boxes() == laid, 30, "Ctrl+Z to give the page its former layout", process)
        wait_idle(client, process)
        check(not all_off_offered(), "Ctrl+Z left automatic layout on")

        # Save as under a new name.
        pages = strip_count(client)
        saved = os.path.join(work, "MyBook.pbf")
        choose_in_menu(client, click, "SaveMenuButton", "SaveMenu", "Save as...", process)
        answer_file_dialog(client, saved, process)
        h.wait_until(lambda: os.path.isfile(saved), 60, "the saved book", process)
        h.wait_until(lambda: (text_of(client, "ECLabel1") or "").endswith("MyBook.pbf"), 30,
                     "the title naming the saved book", process)

        # Another document replaces the book; loading the saved file brings it back as it was.
        h.open_document(folder, home, socket_path, "DemoCalendar.pcf")
        h.wait_until(lambda: (text_of(client, "ECLabel1") or "").startswith("Wall calendar A4 - "), 180,
                     "the calendar in the page", process)
        wait_idle(client, process)
        choose_in_menu(client, click, "SaveMenuButton", "SaveMenu", "Load...", process)
        answer_file_dialog(client, saved, process)
        h.wait_until(lambda: (text_of(client, "ECLabel1") or "").endswith("MyBook.pbf"), 180,
                     "the saved book in the page again", process)
        wait_idle(client, process)
        for _ in range(10):
            if text_of(client, "PageNameLabel") == inner:
                break
            h.click_control(client, click, "NextPageButton")
            wait_idle(client, process)
        check(text_of(client, "PageNameLabel") == inner, "the loaded book has no page %r" % inner)
        check(strip_count(client) == pages, "the loaded book has %d pages, not %d" % (strip_count(client), pages))
        wait_idle(client, process)
        h.wait_until(lambda: holding() == held + 1, 30, "the dropped photo in the loaded book", process)

        # The next size in the page-count box: the book grows; Undo gives the old size back.
        size = text_of(client, "PageCountSelectCB")
        h.click_control(client, click, "PageCountSelectCB")
        xdotool("key", "--delay", "100", "Down", "Return")
        h.wait_until(lambda: strip_count(client) > pages, 60, "more pages after the next size", process)
        check(text_of(client, "PageCountSelectCB") != size, "the size box still reads %r" % size)
        wait_idle(client, process)
        h.click_control(client, click, "UndoButton")
        h.wait_until(lambda: strip_count(client) == pages and text_of(client, "PageCountSelectCB") == size, 60,
                     "Undo to give the book %d pages and %r again" % (pages, size), process)
        wait_idle(client, process)

        # Two pages printed from the Print button.
        h.click_control(client, click, "PrintButton")
        client.wait_visible("DirectPrintDialog", 60, process)
        wait_idle(client, process)
        h.click_control(client, click, "DirectPrintDialog/PagesRadioButton")
        h.click_control(client, click, "DirectPrintDialog/PagesEdit")
        xdotool("key", "--clearmodifiers", "ctrl+a")
        xdotool("type", "--delay", "20", "1-2")
        wait_idle(client, process)
        h.click_control(client, click, "DirectPrintDialog/OKButton")

        # The dialog stays open for more jobs; the run is over when its progress window goes.
        def printed_pages():
            files = sorted(glob.glob(os.path.join(printed, "job-*.pdf")))
            if not files or visible(client, "ProgressForm"):
                return None
            for old in glob.glob(os.path.join(work, "sheet*.png")):
                os.unlink(old)
            for pdf in files:
                stem = os.path.join(work, "sheet" + os.path.splitext(os.path.basename(pdf))[0])
                out = subprocess.run(["pdftoppm", "-r", "10", "-png", pdf, stem],
                                     capture_output=True, timeout=120)
                if out.returncode != 0:
                    return None
            total = len(glob.glob(os.path.join(work, "sheet*.png")))
            return total or None
        total = h.wait_until(printed_pages, 180, "the printed PDF files", process)
        check(total == 2, "%d pages printed, not 2" % total)
        h.click_control(client, click, "DirectPrintDialog/CloseButton")
        h.wait_until(lambda: not visible(client, "DirectPrintDialog"), 30, "the print dialog to close", process)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
