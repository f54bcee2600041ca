"""The DVD show's preview of the built program under an X server (with_xvfb.py), with real X input only.

The demo show is handed over by a second start and opens on the photo book page. Its "Preview"
button shows the preview frame, where the slide-show renderer plays the show: after the menu card
the show's photos appear on the screen of the preview (bright daylight photos: a good part of the
screen's pixels is light), never only the renderer's grey card for a picture it cannot read.

  dvd_preview_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from photobook_designer_test import screenshot  # noqa: E402
from photobook_page_test import visible  # noqa: E402

GREY_CARD = (48, 48, 48)


def screen_of_preview(client, work, shot, name="DVDPreviewFrame/PreviewPanel"):
    """The share of light pixels and of the grey card's pixels on the preview's screen."""
    panel = client.find(name)
    pixels = screenshot(client, work, "preview%d" % shot)
    samples = [pixels[y][x] for y in range(panel["y"] + 4, panel["y"] + panel["height"] - 4, 4)
               for x in range(panel["x"] + 4, panel["x"] + panel["width"] - 4, 4)]
    light = sum(max(p) >= 150 for p in samples) / len(samples)
    grey = sum(p == GREY_CARD for p in samples) / len(samples)
    return light, grey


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

        h.open_document(folder, home, socket_path, "DemoSlideShow.ppd")
        client.wait_visible("DVDPreviewButton", 180, process)
        h.wait_until(lambda: client.find("DVDPreviewButton")["enabled"], 60, "an enabled Preview button", process)
        h.click_control(client, click, "DVDPreviewButton")
        # A show changed since it was saved is saved first, when the customer says so.
        h.wait_until(lambda: visible(client, "DVDPreviewFrame") or visible(client, "FormInfoBox"), 60,
                     "the preview or the question to save the show", process)
        if visible(client, "FormInfoBox"):
            h.click_control(client, click, "FormInfoBox/YesButton")
        client.wait_visible("DVDPreviewFrame", 60, process)

        # The menu card stands a few seconds, then the pictures follow one another.
        seen = []
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline:
            light, grey = screen_of_preview(client, work, len(seen))
            seen.append((round(light, 2), round(grey, 2)))
            if light >= 0.15 and grey < 0.5:
                break
            time.sleep(1)
        else:
            raise h.HarnessError("no photo on the preview's screen (light and grey shares: %s)" % seen)
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
