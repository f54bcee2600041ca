"""The organizer's slide show of the built program under an X server (with_xvfb.py), with real X
input only: "Show as slide show" opens it on a folder of three photos with its control bar; "Auto
Play" hides the bar while the pictures play; a key stops the play and brings the bar back with
every button where it stood before, whole inside the bar; the arrow keys and the bar's Next and
Previous walk through the photos (Next from the last comes round to the first, Previous at the
first stays); "Close" ends the show.

  slide_show_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from organizer_test import PHOTOS, check, click_into, holiday_program, key, open_organizer  # noqa: E402

BAR = "SlideControlFrame"
BUTTONS = ("PreviousButton", "NextButton", "StartAutoModeButton", "PlusButton", "MinusButton", "CloseButton")


def visible(client, name):
    control = client.find(name)
    return bool(control and control["visible"] and control["width"] > 0)


def places(client):
    """Each button's rectangle on the screen."""
    found = {}
    for name in BUTTONS:
        control = client.find("%s/%s" % (BAR, name))
        check(control is not None and control["visible"], "no visible %s in the bar" % name)
        found[name] = (control["x"], control["y"], control["width"], control["height"])
    return found


def slide_index(client):
    """The index among the photos of the one the show shows (-1 before the first)."""
    shown = (client.find("TSlideShowForm") or {}).get("file") or ""
    return PHOTOS.index(os.path.basename(shown)) if os.path.basename(shown) in PHOTOS else -1


def step(client, click, process, how, what):
    """One step through the photos by a key or a bar button; waits for the photo it leads to."""
    index = slide_index(client)
    if how == "key":
        key(what)
    else:
        h.click_control(client, click, BAR + "/" + what)
    forward = what in ("Right", "NextButton")
    wanted = (index + 1) % len(PHOTOS) if forward else max(index - 1, 0)
    h.wait_until(lambda: client.request(cmd="idle").get("idle") and slide_index(client) == wanted, 30,
                 "photo %d after %s %s from %d" % (wanted, how, what, index), process)


def run(args, work):
    with holiday_program(args, work) as started:
        client, click, process = started.client, started.click, started.process

        open_organizer(client, click, process)
        # All three photos go into the show.
        click_into(client, click, "ImageViewer", 20, 20)
        key("ctrl+a")
        h.wait_until(lambda: sum(c["selected"] for c in client.find("ImageViewer")["cells"]) == 3, 30,
                     "the three photos selected", process)

        h.click_control(client, click, "FrameOrganizing/SlideshowButton")
        client.wait_visible(BAR, 60, process)
        h.wait_until(lambda: client.request(cmd="idle").get("idle"), 60, "the show to settle", process)
        before = places(client)

        h.click_control(client, click, BAR + "/StartAutoModeButton")
        h.wait_until(lambda: not visible(client, BAR), 30, "the bar to hide while the show plays", process)
        key("space")
        client.wait_visible(BAR, 30, process)
        h.wait_until(lambda: client.request(cmd="idle").get("idle"), 60, "the bar to settle", process)
        after = places(client)
        check(after == before, "the bar's buttons moved after the play: %s, before %s" % (after, before))
        bar = client.find(BAR)
        for name, (x, y, width, height) in after.items():
            check(bar["x"] <= x and x + width <= bar["x"] + bar["width"] and
                  bar["y"] <= y and y + height <= bar["y"] + bar["height"],
                  "%s at %s is cut by the bar at %s" % (name, (x, y, width, height),
                                                        (bar["x"], bar["y"], bar["width"], bar["height"])))

        # The arrow keys and the bar's buttons walk through the photos: from the first, Right thrice
        # comes round to it again, where Left does nothing; then Next and Previous.
        for _ in range(len(PHOTOS)):
            if slide_index(client) > 0:
                step(client, click, process, "key", "Left")
        check(slide_index(client) == 0, "the show is not at its first photo but at %d" % slide_index(client))
        for how, what in [("key", "Right")] * 3 + [("key", "Left"), ("button", "NextButton"),
                                                   ("button", "PreviousButton")]:
            step(client, click, process, how, what)

        h.click_control(client, click, BAR + "/CloseButton")
        h.wait_until(lambda: not visible(client, BAR), 30, "the show to close", process)
        client.wait_visible("FrameOrganizing", 30, process)


def main():
    return h.test_main(run, prefix="woc-slides-")


if __name__ == "__main__":
    sys.exit(main())
