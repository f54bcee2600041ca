"""Product files opened as the customer opens them (a second start with the file hands it to the
running program), on the built program under an X server (with_xvfb.py), with real X input only.

- Cut-off files (the end of the file lost) of a collage, a photo product and a photo book: the
  program says that the file could not be loaded, and the message's button closes it.
- A copy of the demo calendar whose title names a font nobody has: the substitution dialog asks
  for another, naming the missing font; OK takes the one offered and the calendar opens on the
  photo book page. Its Preview shows the flat preview, and F1 there opens the help on the
  calendars topic.

  product_files_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from organizer_test import check, key, text_of  # noqa: E402

MISSING_FONT = "Quorvandel Script"
CALENDAR_TOPIC = "Calendars"

# The cut-off file (the demo document's first bytes under a name of its kind), the beginning of
# what the program says, the message's button that closes it.
CUT_OFF = (
    ("DemoCalendar.pcf", "Cut.pcf", "The collage file is not valid and could not be loaded.", "OKButton"),
    ("DemoPoster.ppd", "Cut.ppd", "The photo product file is not valid and could not be loaded.", "OKButton"),
    ("DemoPhotoBook.pbf", "Cut.pbf", 'The photo book "', "NoButton"),
)


def visible(client, name):
    control = client.find(name)
    return bool(control and control["visible"] and control["width"] > 0)


def documents(folder):
    return os.path.join(folder, "Data", "Documents")


def write_cut_off(folder, source, name):
    with open(os.path.join(documents(folder), source), "rb") as demo:
        data = demo.read()
    with open(os.path.join(documents(folder), name), "wb") as cut:
        cut.write(data[: len(data) // 3])


def write_missing_font_copy(folder, name):
    with open(os.path.join(documents(folder), "DemoCalendar.pcf"), encoding="utf-8") as demo:
        text = demo.read()
    start = text.index('name="', text.index("<font ")) + len('name="')
    end = text.index('"', start)
    with open(os.path.join(documents(folder), name), "w", encoding="utf-8") as copy:
        copy.write(text[:start] + MISSING_FONT + text[end:])


def run(args, work):
    on = os.path.join(work, "on")
    folder = h.prepare_program(args.program, args.source_root, on, socket_on=True)
    home = h.prepare_home(on)
    for source, name, _, _ in CUT_OFF:
        write_cut_off(folder, source, name)
    write_missing_font_copy(folder, "OurYear.pcf")
    with h.running_program(args, folder, home, os.path.join(on, "gui.sock")) as started:
        client, click, process = started.client, started.click, started.process

        for _, name, said, button in CUT_OFF:
            h.open_document(folder, home, started.socket_path, name)
            client.wait_visible("FormInfoBox", 60, process)
            message = text_of(client, "FormInfoBox/Browser") or ""
            check(message.startswith(said), "%s: the program says %r" % (name, message))
            h.click_control(client, click, "FormInfoBox/" + button)
            h.wait_until(lambda: not visible(client, "FormInfoBox"), 30, "the message about %s to close" % name,
                         process)
            check(not visible(client, "FramePhotoBook"), "%s opened a page" % name)

        h.open_document(folder, home, started.socket_path, "OurYear.pcf")
        client.wait_visible("SubstituteFontDialog", 120, process)
        info = text_of(client, "SubstituteFontDialog/InfoLabel") or ""
        check(MISSING_FONT in info, "the substitution dialog says %r" % info)
        h.wait_until(lambda: client.find("SubstituteFontDialog/OKButton")["enabled"], 30,
                     "an enabled OK with a font offered", process)
        h.click_control(client, click, "SubstituteFontDialog/OKButton")
        h.wait_until(lambda: not visible(client, "SubstituteFontDialog"), 30, "the substitution dialog to close",
                     process)
        client.wait_visible("FramePhotoBook", 60, process)
        client.wait_visible("ProductDesigner", 60, process)

        h.wait_until(lambda: client.find("ProductsPreviewButton")["enabled"], 60, "an enabled Preview", process)
        h.click_control(client, click, "ProductsPreviewButton")
        client.wait_visible("FramePBPreview", 60, process)
        # The keyboard is the preview's once the customer clicked into it.
        h.click_control(client, click, "FramePBPreview/PaintBox")
        key("F1")
        client.wait_visible("HelpFrame", 60, process)
        h.wait_until(lambda: text_of(client, "HelpFrame/TopicTreeView") == CALENDAR_TOPIC, 30,
                     "the calendars topic (%r shown)" % text_of(client, "HelpFrame/TopicTreeView"), process)
        h.click_control(client, click, "HelpFrame/CloseButton")
        h.wait_until(lambda: not visible(client, "HelpFrame"), 30, "the help to close", process)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
