"""Pictures opened with the program while it runs go to its picture clipboard, with real X input.

  picture_handoff_test.py --program PATH --source-root DIR [--xclick PATH]

The customer has the prints page open. A file manager opens two photos with the program: a second
start with the two files as its arguments. That start hands them to the running program and ends.
The customer then chooses "Clipboard" in the page's picture source menu and finds the two photos
there. A second start naming a document as well hands nothing over as pictures.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402

HANDED_OVER = "handed the pictures over to the running instance"


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def open_with_program(folder, home, socket_path, files):
    """A start of the program with the files, as a file manager makes it; its standard error."""
    run = subprocess.run([os.path.join(folder, "photoorder"), *files], cwd=home,
                         env=h.environment(home, socket_path), capture_output=True, text=True, timeout=120)
    check(run.returncode == 0, "the second start ended with %s:\n%s" % (run.returncode, run.stderr))
    return run.stderr


def clipboard_files(client):
    view = client.find("ImportImageView")
    if not view or not view["visible"]:
        return None
    return sorted(os.path.basename(cell["file"]) for cell in view.get("cells", []))


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, work, socket_on=True)
    home = h.prepare_home(work)
    socket_path = os.path.join(work, "gui.sock")
    photos = os.path.join(work, "Opened")
    os.makedirs(photos)
    demo = os.path.join(args.source_root, "data", "Samples", "Demo-files")
    handed = []
    for name in ("File_001.jpg", "File_002.jpg"):
        shutil.copy2(os.path.join(demo, name), os.path.join(photos, name))
        handed.append(os.path.join(photos, name))
    with open(os.path.join(photos, "notes.txt"), "w", encoding="utf-8") as notes:
        notes.write("not a picture\n")

    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)
        client.wait_visible("XNFAction_ViewGroup_Prints", 60, process)
        h.click_control(client, click, "XNFAction_ViewGroup_Prints")
        client.wait_visible("FrameSetupPrints", 60, process)

        # Not pictures alone: that start is a second start like any other, its text is not a picture list.
        errors = open_with_program(folder, home, socket_path, [handed[0], os.path.join(photos, "notes.txt")])
        check(HANDED_OVER not in errors, "a start with a text file handed pictures over: %r" % errors)

        errors = open_with_program(folder, home, socket_path, handed)
        check(HANDED_OVER in errors, "the second start said: %r" % errors)

        # The picture source menu offers the clipboard now; the customer picks it.
        h.click_control(client, click, "FolderButton")
        entry = h.wait_until(lambda: next((i for i in (client.find("SourceMenu") or {}).get("items", [])
                                           if i["text"].replace("&", "") == "Clipboard"), None),
                             30, "the clipboard in the source menu", process)
        check(entry["enabled"], "the clipboard entry is disabled")
        click(entry["x"] + entry["width"] // 2, entry["y"] + entry["height"] // 2)
        shown = h.wait_until(lambda: clipboard_files(client), 60, "the clipboard's photos", process)
        check(shown == ["File_001.jpg", "File_002.jpg"], "the clipboard shows %s" % shown)
        check(process.poll() is None, "the running program ended")
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def main():
    return h.test_main(run, prefix="woc-handoff-")


if __name__ == "__main__":
    sys.exit(main())
