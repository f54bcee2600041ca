"""What other programs and further starts hand to the photo book page of the built program, on a
copy of the demo data under an X server (with_xvfb.py):
- started with "-GenerateBook", a definition file and "-JumpTo Preview", the program makes the book
  (one layout for all pages) without a dialog, tells of the one photo file among the definition's
  that it could not insert, shows the book in the photo book page and opens its preview; the
  book's first pages carry the definition's title and photos;
- a further start with the document the page edits says that it is already open;
- a further start with a collage while a changed product is edited first offers the changed
  product for saving, once, and then shows the collage.
Answers to questions are real X clicks. No sanitizer report.

  photobook_handoff_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from photobook_page_test import check, text_of, visible  # noqa: E402

TITLE = "Summer by the sea"
PHOTOS = ["Beach_01.jpg", "Beach_02.jpg", "Beach_03.jpg", "Harbour_01.jpg", "Harbour_02.jpg", "Harbour_03.jpg"]


# A text file named like a photo, among the inner pages' photos: the book is made without it.
UNREADABLE = "Readme.jpg"


def definition_file(folder, work):
    photos = os.path.join(folder, "Data", "Samples", "Pictures")
    path = os.path.join(work, "book.xml")
    inner = PHOTOS[:2] + [UNREADABLE] + PHOTOS[2:]
    with open(path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<photobook_generation format_id="PhotoBooks.A4Landscape" layout="1"'
                  ' layout_mode="Static" deco_effect_id="heart">\n'
                  '  <cover color="Linen" cover_text="%s"><file name="%s"/></cover>\n'
                  '  <inner_pages>\n%s  </inner_pages>\n'
                  '</photobook_generation>\n'
                  % (TITLE, os.path.join(photos, PHOTOS[0]),
                     "".join('    <file name="%s"/>\n' % os.path.join(photos, p) for p in inner)))
    return path


def message(client, process):
    client.wait_visible("FormInfoBox", 60, process)
    return text_of(client, "FormInfoBox/Browser") or ""


def shown_photos(client):
    designer = client.find("ProductDesigner") or {}
    return {os.path.basename(f["file"].replace("\\", "/")) for f in designer.get("frames", [])
            if f.get("visible") and f.get("file")}


def shown_titles(client):
    designer = client.find("ProductDesigner") or {}
    return [l["text"].strip() for l in designer.get("labels", []) if l.get("visible") and l.get("text")]


def keys(*names):
    subprocess.run([shutil.which("xdotool"), "key", "--delay", "100", *names], check=True, timeout=60)


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path,
                              ("-GenerateBook", definition_file(folder, work), "-JumpTo", "Preview"))
    try:
        client = h.Client(socket_path, process=process)
        click = h.clicker(args.xclick)
        # The book is made, telling of the photo file it could not insert, and shown in the page,
        # whose preview opens at once.
        h.wait_until(lambda: visible(client, "PreviewForm3D") or visible(client, "FormInfoBox"), 300,
                     "the made book's preview", process)
        text = message(client, process) if visible(client, "FormInfoBox") else ""
        # The demo lab's wording of "%d incorrect photo files could not be inserted.".
        check(text.strip() == "1 photo files could not be read and were not inserted.",
              "the book was made with the message %r" % text)
        h.click_control(client, click, "FormInfoBox/OKButton")
        h.wait_until(lambda: visible(client, "PreviewForm3D") or visible(client, "FormInfoBox"), 300,
                     "the made book's preview", process)
        if visible(client, "FormInfoBox"):
            raise h.HarnessError("the book was made with a further message: %r" % message(client, process))
        h.click_control(client, click, "PreviewForm3D/PaintBox")
        h.wait_until(lambda: not visible(client, "PreviewForm3D"), 30, "the preview to close", process)
        client.wait_visible("FramePhotoBook", 30, process)
        h.wait_until(lambda: client.find("MainForm")["visible"] and client.find("MainForm")["enabled"], 120,
                     "the main window shown after the book was made", process)
        if visible(client, "FormInfoBox"):
            raise h.HarnessError("the book was made with a message: %r" % message(client, process))
        check((text_of(client, "ECLabel1") or "").startswith("Photo book A4 landscape"),
              "the page shows %r" % text_of(client, "ECLabel1"))
        h.wait_until(lambda: text_of(client, "PageNameLabel") == "Cover", 30, "the cover in the designer", process)
        # The title goes where the book shows it (a cover linked to a title page shows it there),
        # the photos onto the pages after it.
        titles, photos = set(shown_titles(client)), shown_photos(client)
        for _ in range(4):
            shown = text_of(client, "PageNameLabel")
            h.click_control(client, click, "NextPageButton")
            h.wait_until(lambda: text_of(client, "PageNameLabel") != shown, 30, "the page after %r" % shown, process)
            h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program to be idle", process)
            titles |= set(shown_titles(client))
            photos |= shown_photos(client)
        check(TITLE in titles, "the definition's title is on none of the first pages: %r" % titles)
        check(len(photos & set(PHOTOS)) >= 2 and photos <= set(PHOTOS),
              "the first pages show %r, not the definition's photos" % photos)

        # The poster replaces the made book, which is not kept.
        h.open_document(folder, home, socket_path, "DemoPoster.ppd")
        h.wait_until(lambda: visible(client, "FormInfoBox") or text_of(client, "CustomizerCombo") == "40 x 60 cm",
                     180, "the poster or the question about the made book", process)
        if visible(client, "FormInfoBox"):
            h.click_control(client, click, "FormInfoBox/NoButton")
        h.wait_until(lambda: text_of(client, "CustomizerCombo") == "40 x 60 cm", 180, "the poster in the page", process)

        # The poster once more: it is the document in the page.
        h.open_document(folder, home, socket_path, "DemoPoster.ppd")
        text = message(client, process)
        check("The product DemoPoster.ppd is already open and currently edited." in text, "the message reads %r" % text)
        h.click_control(client, click, "FormInfoBox/OKButton")
        h.wait_until(lambda: not visible(client, "FormInfoBox"), 30, "the message to close", process)

        # A changed poster is offered for saving when a collage comes; one answer is enough.
        h.click_control(client, click, "CustomizerCombo")
        keys("Up", "Return")
        h.wait_until(lambda: text_of(client, "CustomizerCombo") == "30 x 40 cm", 30, "30 x 40 cm chosen", process)
        h.open_document(folder, home, socket_path, "DemoCalendar.pcf")
        text = message(client, process)
        check("Do you want to keep the changes made to the product?" in text, "the question reads %r" % text)
        h.click_control(client, click, "FormInfoBox/NoButton")
        h.wait_until(lambda: (text_of(client, "ECLabel1") or "").startswith("Wall calendar A4 - ")
                     or visible(client, "FormInfoBox"), 180, "the calendar in the page", process)
        check(not visible(client, "FormInfoBox"), "asked again: %r" % (text_of(client, "FormInfoBox/Browser"),))
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
