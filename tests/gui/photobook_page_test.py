"""The photo book page of the built program on a copy of the demo data under an X server
(with_xvfb.py): a second start hands the demo photo book over, the photo book page shows its cover in
the designer with the page strip below; the next-page button, clicked with real X input, shows
the next page; the preview opens on that page and "Back" returns to the page, with no message in
the way and no sanitizer report.

  photobook_page_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def text_of(client, name):
    control = client.find(name)
    return control.get("text") if control else None


def visible(client, name):
    control = client.find(name)
    return bool(control and control.get("visible"))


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

        open_demo_book(folder, home, socket_path)
        client.wait_visible("FramePhotoBook", 60, process)
        client.wait_visible("ProductDesigner", 30, process)
        client.wait_visible("PageThumbView", 30, process)
        h.wait_until(lambda: text_of(client, "PageNameLabel") == "Cover", 30, "the cover in the designer", process)
        check(text_of(client, "ECLabel1") == "Photo book A4 landscape",
              "the page title reads %r" % text_of(client, "ECLabel1"))
        zoom = text_of(client, "ZoomCB") or ""
        check(zoom.endswith("%") and int(zoom[:-1]) >= 25, "the zoom box reads %r" % zoom)

        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") not in ("Cover", None), 30, "the next page", process)
        shown = text_of(client, "PageNameLabel")

        h.click_control(client, click, "PreviewButton")
        client.wait_visible("FramePBPreview", 60, process)
        check(text_of(client, "Label1") == shown, "the preview shows %r, not %r" % (text_of(client, "Label1"), shown))
        h.click_control(client, click, "BackButton")
        h.wait_until(lambda: not visible(client, "FramePBPreview"), 30, "the preview to close", process)
        check(text_of(client, "PageNameLabel") == shown, "back on %r, not %r" % (text_of(client, "PageNameLabel"), shown))
        windows = [w["name"] for w in client.request(cmd="windows")["windows"] if w["visible"]]
        check(windows == ["MainForm"], "windows in the way: %s" % windows)
        client.close()
    finally:
        errors = h.stop_program(process)
    check(process.returncode == 0, "the program ended with %s:\n%s" % (process.returncode, errors))
    check("Sanitizer" not in errors and "runtime error" not in errors, "sanitizer report:\n" + errors)


def open_demo_book(folder, home, socket_path):
    """The demo photo book, as the customer opens it: a second start with the file hands it over."""
    book = os.path.join(folder, "Data", "Documents", "DemoPhotoBook.pbf")
    second = subprocess.Popen([os.path.join(folder, "photoorder"), book], cwd=home,
                              env=h.environment(home, socket_path), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        second.wait(60)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        raise h.HarnessError("the second start with the demo photo book did not end")


def main():
    return h.test_main(run)

if __name__ == "__main__":
    sys.exit(main())
