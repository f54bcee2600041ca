"""A photo book made and ordered the customer's way from end to end, on the built program under an X
server (with_xvfb.py) against a demo lab server of the test's own (tools/labserver over TLS on
127.0.0.1, as in order_road_test.py), with real X input only:

- the navigation bar's "Photo book" starts the wizard; past the introduction the format list's
  "Photo book A4 landscape" is clicked; the photos tab opens on the customer's pictures folder of
  21 photos, where a click on the first photo and Ctrl+A select them all and a Ctrl+click on the
  first leaves it out again; "Add selection" reads "Photos chosen for your photo book: 20"; the notice of the book
  not filled is confirmed, the cover's title typed, the book created and the wizard closed; the
  book carries the title;
- on the photo book page the photos tab shows the folder chosen in the wizard (its tree on
  "Pictures"), and the photo the wizard left out is pressed in the
  picture view, dragged stepwise onto a frame of a page and let go there: that frame shows it,
  and the page has no more frames than before; the book then shows the dragged photo and the
  wizard's twenty (the one the drop replaced may be gone);
- the page's "Order" asks to save the new book, Yes and a name typed into the file dialog save
  it, and the cart shows the book's row; the order road follows: login at the lab, the store
  search, the overview with the terms ticked, "Confirm order", the upload, the confirmation
  with the lab's order number; OK leads back;
- "Photo book" in the navigation bar once more: the wizard makes a second book, titled anew, that
  shows its own title; "Save as..." and a name save it;
- a photo on an inner page of that book zoomed in with the mouse wheel, then a second start hands
  over the demo slide show: the save question comes first, Yes writes the changed book into its
  file, and the show opens; the book opened again by a third start shows the photo as the wheel
  left it.

The lab's side: the order it was asked to start names the book's article, the book's file and,
in the book's picture folder, one picture for each photo the book shows (wherever they are
placed) besides the cover's preview; the lab lists that order finished, and every one of those
files arrived, together no heavier than the photos the book shows. No sanitizer report. The test
socket only finds controls, reads them and waits.

  photobook_order_test.py --program PATH --source-root DIR --labserver PATH [--xclick PATH]
"""

import os
import shutil
import sys
from xml.etree import ElementTree

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402
from gui_harness import centre, drag, xdotool  # noqa: E402
from photobook_drag_test import frames, wait_idle  # noqa: E402
from photobook_tools_test import answer_file_dialog, choose_in_menu  # noqa: E402

WIZARD = "PhotobookWizard3/"
FORMAT = "Photo book A4 landscape"
ARTICLE = "4020"  # the lab's article of that book, 24 to 60 pages
# The customer's pictures folder: 21 photos; the wizard takes all but one, the drag that one.
PHOTO_COUNT = 21
SAMPLES = ("Beach_01.jpg", "Beach_02.jpg", "Beach_03.jpg", "Harbour_01.jpg", "Harbour_02.jpg", "Harbour_03.jpg",
           "Scan_01.jpg")
PHOTOS = tuple("Summer_%02d.jpg" % (i + 1) for i in range(PHOTO_COUNT))
TITLE = "Summer by the sea"
BOOK_NAME = "Summer.pbf"
SECOND_TITLE = "Second Book"
SECOND_NAME = "Second.pbf"
VIEW = "FramePhotoBook/MyPicImageView"

check = road.check
text_of = road.text_of


def visible(client, name):
    control = client.find(name)
    return bool(control and control["visible"] and control["width"] > 0)


def with_comment(jpeg, text):
    """The JPEG file's bytes with a comment segment after its application segments: the same
    picture in a file of its own."""
    check(jpeg[:2] == b"\xff\xd8", "not a JPEG file")
    at = 2
    while jpeg[at] == 0xFF and 0xE0 <= jpeg[at + 1] <= 0xEF:
        at += 2 + int.from_bytes(jpeg[at + 2:at + 4], "big")
    comment = text.encode("ascii")
    return jpeg[:at] + b"\xff\xfe" + (len(comment) + 2).to_bytes(2, "big") + comment + jpeg[at:]


def customer_photos(home, source_root):
    """The customer's pictures folder with PHOTO_COUNT photos, each a file of its own made from
    the demo's sample pictures."""
    folder = os.path.join(home, "Pictures")
    os.makedirs(folder)
    for index, name in enumerate(PHOTOS):
        with open(os.path.join(source_root, "data", "Samples", "Pictures", SAMPLES[index % len(SAMPLES)]), "rb") as f:
            jpeg = f.read()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(with_comment(jpeg, name))
    return folder


def cells(client, view):
    return {os.path.basename(c["file"]): c for c in (client.find(view) or {}).get("cells", []) if c["file"]}


def ctrl_click(point):
    xdotool("mousemove", "--sync", *point)
    xdotool("keydown", "ctrl")
    try:
        xdotool("click", "1")
    finally:
        xdotool("keyup", "ctrl")


def first_shown(client, view):
    """The photo in the view's first cell: shown without scrolling. (A cell not laid out yet has
    no size.)"""
    laid_out = [item for item in cells(client, view).items() if item[1]["width"] > 0]
    check(laid_out, "%s shows no photo" % view)
    return min(laid_out, key=lambda item: (item[1]["y"], item[1]["x"]))[0]


def make_book(client, click, process, title=TITLE):
    """The wizard from the navigation bar, as far as the book on the photo book page; returns the
    photos put into it and the photo left out."""
    h.click_control(client, click, "XNFAction_StartPhotobookWizard")
    client.wait_visible(WIZARD + "NextButton", 60, process)
    wait_idle(client, process)
    h.click_control(client, click, WIZARD + "NextButton")

    # The format, by its caption in the list.
    client.wait_visible(WIZARD + "FormatSelector", 30, process)
    wait_idle(client, process)
    items = [i for i in client.find(WIZARD + "FormatSelector").get("items", []) if i["text"] == FORMAT]
    check(items, "the format list has no %r: %s" % (FORMAT, client.find(WIZARD + "FormatSelector").get("items")))
    click(*centre(items[0]))
    h.wait_until(lambda: (text_of(client, WIZARD + "FormatDescriptionHTMLViewer") or "").startswith(FORMAT), 30,
                 "the description of %s" % FORMAT, process)
    h.click_control(client, click, WIZARD + "NextButton")

    # The photos tab on the customer's pictures folder: a click on the first photo puts the keys
    # into the view, Ctrl+A selects all, a Ctrl+click on the first leaves it out again.
    view = WIZARD + "PictureSelectImageView"
    client.wait_visible(view, 60, process)
    h.wait_until(lambda: len(cells(client, view)) == len(PHOTOS), 60,
                 "the customer's photos in the wizard (the tree is on %r)" % text_of(client, WIZARD + "TreeView"),
                 process)
    wait_idle(client, process)
    left_out = first_shown(client, view)

    def selected():
        return sorted(n for n, c in cells(client, view).items() if c["selected"])
    click(*centre(cells(client, view)[left_out]))
    h.wait_until(lambda: selected() == [left_out], 30, "%s selected (%s are)" % (left_out, selected()), process)
    xdotool("key", "--clearmodifiers", "ctrl+a")
    h.wait_until(lambda: len(selected()) == len(PHOTOS), 30, "all photos selected (%d are)" % len(selected()),
                 process)
    ctrl_click(centre(cells(client, view)[left_out]))
    picked = sorted(set(PHOTOS) - {left_out})
    h.wait_until(lambda: selected() == picked, 30, "all photos but %s selected" % left_out, process)
    h.click_control(client, click, WIZARD + "AddSelectionButton")
    wanted = "Photos chosen for your photo book: %d" % len(picked)
    h.wait_until(lambda: text_of(client, WIZARD + "SelectionCountLabel") == wanted, 30,
                 "%r (it reads %r)" % (wanted, text_of(client, WIZARD + "SelectionCountLabel")), process)

    # The photos do not fill the book's smallest size: the wizard says so, and the customer goes on.
    h.click_control(client, click, WIZARD + "NextButton")
    client.wait_visible("FormInfoBox", 60, process)
    check("could not fill your photo book completely" in (text_of(client, "FormInfoBox/Browser") or ""),
          "the notice reads %r" % text_of(client, "FormInfoBox/Browser"))
    h.click_control(client, click, "FormInfoBox/OKButton")
    client.wait_visible(WIZARD + "CoverTextEdit", 60, process)
    wait_idle(client, process)
    h.click_control(client, click, WIZARD + "CoverTextEdit")
    xdotool("key", "--clearmodifiers", "ctrl+a", "BackSpace")
    xdotool("type", "--delay", "40", title)
    h.wait_until(lambda: text_of(client, WIZARD + "CoverTextEdit") == title, 30, "the typed title", process)
    h.click_control(client, click, WIZARD + "CreateButton")
    client.wait_visible(WIZARD + "ReadyButton", 120, process)
    h.click_control(client, click, WIZARD + "ReadyButton")
    h.wait_until(lambda: not visible(client, "PhotobookWizard3"), 60, "the wizard to close", process)
    client.wait_visible("FramePhotoBook", 60, process)
    wait_idle(client, process)
    check((text_of(client, "ECLabel1") or "").startswith(FORMAT), "the page shows %r" % text_of(client, "ECLabel1"))
    return picked, left_out


def book_content(client, click, process):
    """Steps through the book's pages: (page, photo) for each frame that shows a photo, and the
    texts of the pages."""
    while text_of(client, "PageNameLabel") != "Cover":
        h.click_control(client, click, "PreviousPageButton")
        wait_idle(client, process)
    shown, texts = [], []
    while True:
        page = text_of(client, "PageNameLabel")
        shown += [(page, os.path.basename(f["file"])) for f in frames(client) if f["file"]]
        texts += [label["text"].strip() for label in client.find("ProductDesigner").get("labels", [])]
        if not client.find("NextPageButton")["enabled"]:
            return shown, texts
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") != page, 30, "the page after %s" % page, process)
        wait_idle(client, process)


def drag_into_frame(client, click, process, home, dragged):
    """The photos tab on the folder chosen in the wizard (its tree on "Pictures"); the photo the
    wizard left out dragged from the picture view onto the first photo of the inner pages.
    Returns the photo it replaced."""
    h.wait_until(lambda: len(cells(client, VIEW)) == len(PHOTOS), 60,
                 "the customer's photos on the page (the tree is on %r)" % text_of(client, "MyPicTreeView"), process)
    check(text_of(client, "MyPicTreeView") == "Pictures", "the page's tree is on %r" % text_of(client, "MyPicTreeView"))
    wait_idle(client, process)
    check(first_shown(client, VIEW) == dragged, "the page's picture view shows %s first, the wizard showed %s"
          % (first_shown(client, VIEW), dragged))

    # The first inner page with a photo.
    h.click_control(client, click, "NextPageButton")
    for _ in range(10):
        wait_idle(client, process)
        if [f for f in frames(client) if f["file"]]:
            break
        h.click_control(client, click, "NextPageButton")
    filled = [f for f in frames(client) if f["file"]]
    check(filled, "no inner page shows a photo")
    page = text_of(client, "PageNameLabel")
    target = filled[0]
    replaced = os.path.basename(target["file"])
    count = len(frames(client))
    drag(centre(cells(client, VIEW)[dragged]), centre(target))

    # The frame under the drop shows the photo; no frame was added beside it.
    def at_target():
        return [os.path.basename(f["file"]) for f in frames(client) if centre(f) == centre(target)]
    h.wait_until(lambda: at_target() == [dragged], 30,
                 "%s in the frame on page %s (it shows %s)" % (dragged, page, at_target()), process)
    wait_idle(client, process)
    check(len(frames(client)) == count, "page %s has %d frames after the drop, %d before"
          % (page, len(frames(client)), count))
    return replaced


def order_book(client, click, process, home):
    """The page's Order: the new book saved under a name, then the cart shows it."""
    h.click_control(client, click, "CartButton")
    client.wait_visible("FormInfoBox", 60, process)
    h.click_control(client, click, "FormInfoBox/YesButton")
    book = os.path.join(home, BOOK_NAME)
    answer_file_dialog(client, book, process)
    h.wait_until(lambda: os.path.isfile(book), 60, "the saved book", process)
    client.wait_visible("FrameOrderMain", 120, process)
    h.wait_until(lambda: client.find("FrameOrderMain/NextButton")["enabled"], 120, "an enabled Next on the cart",
                 process)
    rows = [text_of(client, "GroupPanel%d/ProductNameLabel" % i) for i in range(1, 10)]
    check(any((r or "").startswith("Photo book") for r in rows), "the cart shows no photo book: %s" % rows)
    return book


def order_road(client, click, process):
    """From the cart's Next to the confirmation; the lab's order number."""
    type_text = road.typer()
    h.click_control(client, click, "FrameOrderMain/NextButton")
    seen = ["FrameOrderMain"]
    page = road.follow_road(client, click, type_text, process, "WIPE", seen, "FrameOrderConfirmation")
    number = h.wait_until(lambda: text_of(client, "OrderNumberLabel"), 60, "the order number", process)
    print("the road:", " > ".join(seen + [page]), "; order", number, flush=True)
    check(road.visible_windows(client) == ["MainForm"], "windows in the way: %s" % road.visible_windows(client))
    return number


def declared_order(lab):
    """The order the lab was asked to start, as the request's body came: (article, the book's
    file, its pictures)."""
    for index, line in enumerate(lab.get("/control/log").splitlines()):
        if line != "POST /wipe/service":
            continue
        body = lab.get("/control/body?index=%d" % index)
        if 'action="startOrder"' in body:
            order = ElementTree.fromstring(body.encode("utf-8")).find("TOrder")
            positions = order.findall("positions")
            check(len(positions) == 1, "the order has %d positions" % len(positions))
            position = positions[0]
            return (position.findtext("productID"), position.findtext("metaInfFile/name"),
                    [p.findtext("name") for p in position.findall("pictures")])
    raise h.HarnessError("the lab was never asked to start an order")


def check_lab(lab, number, placed):
    """The lab finished the order of the book: its file and one picture for each photo placed in
    it (and the cover's preview), every one received."""
    article, book, pictures = declared_order(lab)
    print("the lab was asked for article %s: %s with %s" % (article, book, pictures), flush=True)
    check(article == ARTICLE, "the order names article %s, not %s" % (article, ARTICLE))
    check(book and book.endswith(".pbf") and "/" not in book, "the book's file is %r" % book)
    folder = book[:-len(".pbf")] + "-files/"
    check(all(p.startswith(folder) for p in pictures), "pictures outside %s: %s" % (folder, pictures))
    photos = [p for p in pictures if not p.endswith("/CoverPreview.jpg")]
    check(len(photos) == len(placed), "%d pictures for the %d photos in the book: %s"
          % (len(photos), len(placed), pictures))
    # "<session> <order id> <positions> <files> <received>" a line.
    orders = [line.split() for line in lab.get("/wipe/control/orders").splitlines() if line.strip()]
    mine = [o for o in orders if o[1] == number]
    check(len(mine) == 1, "the lab lists order %s %d times: %s" % (number, len(mine), orders))
    session, _, _, declared, received = mine[0]
    check(int(declared) == len(pictures) + 1 and declared == received, "files missing at the lab: %s" % mine[0])
    # "<session> <FileName> <bytes>" a line.
    arrived = sorted(line.split()[1] for line in lab.get("/wipe/control/uploads").splitlines()
                     if line.startswith(session + " ") and int(line.split()[2]) > 0)
    check(arrived == sorted([book] + pictures), "the lab received %s" % arrived)
    return session


def check_upload_sizes(lab, session, home, placed):
    """The photos went as they are: the pictures the lab received weigh what the customer's
    photos in the book weigh (a frame that shows a photo whole sends the photo itself, one that
    shows a part sends that part at the lab's quality), not a multiple of it."""
    sizes = {line.split()[1]: int(line.split()[2]) for line in lab.get("/wipe/control/uploads").splitlines()
             if line.startswith(session + " ")}
    received = [size for name, size in sizes.items() if name.endswith(".jpg") and not name.endswith("/CoverPreview.jpg")]
    folder = os.path.join(home, "Pictures")
    originals = [os.path.getsize(os.path.join(folder, name)) for _page, name in placed]
    print("received %s bytes for photos of %s bytes" % (sorted(received), sorted(originals)), flush=True)
    check(len(received) == len(originals), "%d pictures for %d photos" % (len(received), len(originals)))
    check(sum(received) <= 1.05 * sum(originals), "the lab received %d bytes for photos of %d bytes"
          % (sum(received), sum(originals)))
    check(max(received) <= 1.05 * max(originals), "a picture of %d bytes for photos of at most %d bytes"
          % (max(received), max(originals)))


def second_book(client, click, process, home):
    """After the order: "Photo book" again, the wizard makes a second book with its own title, and
    "Save as..." saves it under a name. Returns the book's file."""
    make_book(client, click, process, SECOND_TITLE)
    _placed, texts = book_content(client, click, process)
    check(SECOND_TITLE in texts and TITLE not in texts,
          "the second book's texts are %s, not its title %r" % (texts, SECOND_TITLE))
    book = os.path.join(home, SECOND_NAME)
    choose_in_menu(client, click, "SaveMenuButton", "SaveMenu", "Save as...", process)
    answer_file_dialog(client, book, process)
    h.wait_until(lambda: os.path.isfile(book), 60, "the second book saved", process)
    h.wait_until(lambda: (text_of(client, "ECLabel1") or "").endswith(SECOND_NAME), 30,
                 "the saved name in the page's title (it reads %r)" % text_of(client, "ECLabel1"), process)
    return book


def page_with_filled_frames(client, click, process, count, inner=False):
    """The first page from the cover on (with `inner`, after the cover) that shows `count` filled
    frames, shown; returns them."""
    while text_of(client, "PageNameLabel") != "Cover":
        h.click_control(client, click, "PreviousPageButton")
        wait_idle(client, process)
    if inner:
        h.click_control(client, click, "NextPageButton")
        h.wait_until(lambda: text_of(client, "PageNameLabel") != "Cover", 30, "the page after the cover", process)
    for _ in range(30):
        wait_idle(client, process)
        filled = [f for f in frames(client) if f["file"]]
        if len(filled) >= count:
            return filled
        check(client.find("NextPageButton")["enabled"], "no page shows %d filled frames" % count)
        h.click_control(client, click, "NextPageButton")
    raise h.HarnessError("no page shows %d filled frames" % count)


def handed_over_show_saves_the_change(client, click, process, folder, home, socket_path, book):
    """A photo of the saved book zoomed in with the wheel; a second start hands over the slide show:
    the save question, Yes, and the show opens. The book opened again by a third start shows the
    photo as the wheel left it."""
    first = page_with_filled_frames(client, click, process, 1, inner=True)[0]
    page = text_of(client, "PageNameLabel")
    click(*centre(first))
    h.wait_until(lambda: any(f["selected"] for f in frames(client)), 30, "the frame selected", process)

    def place():
        """Where the first filled frame of the page shown holds its photo (in the page's units)."""
        filled = [f for f in frames(client) if f["file"]]
        return filled[0]["photo"] if filled else None
    before = place()
    move = h.move_to(*centre(first))  # none: the pointer rests where the frame was clicked
    if move:
        xdotool(*move)
    xdotool("click", "--repeat", "3", "--delay", "150", "4")
    h.wait_until(lambda: place() and place()[2] > before[2], 30,
                 "the photo zoomed in (it is at %s, it was at %s)" % (place(), before), process)
    wait_idle(client, process)
    zoomed = place()
    h.open_document(folder, home, socket_path, "DemoSlideShow.ppd")
    client.wait_visible("FormInfoBox", 120, process)
    question = text_of(client, "FormInfoBox/Browser") or ""
    check(any(q in question for q in ("save changes", "keep the changes", "needs to be saved")),
          "the message on the hand-over reads %r" % question)
    h.click_control(client, click, "FormInfoBox/YesButton")
    client.wait_visible("DVDNextPageButton", 180, process)
    check(not visible(client, "FormInfoBox"), "asked again: %r" % text_of(client, "FormInfoBox/Browser"))

    # The book as the customer opens it again: its file handed over, the same page.
    h.open_document(folder, home, socket_path, book)
    h.wait_until(lambda: (text_of(client, "ECLabel1") or "").endswith(os.path.basename(book)), 180,
                 "the book again on the page (its title reads %r)" % text_of(client, "ECLabel1"), process)
    check(not visible(client, "FormInfoBox"), "asked on opening the book: %r" % text_of(client, "FormInfoBox/Browser"))
    page_with_filled_frames(client, click, process, 1, inner=True)
    check(text_of(client, "PageNameLabel") == page, "the first page with a photo is %r, it was %r"
          % (text_of(client, "PageNameLabel"), page))
    saved = place()
    # The file keeps the place to its precision: nearer where the wheel left it than where it was.
    grown = zoomed[2] - before[2]
    check(saved and all(abs(saved[i] - zoomed[i]) < grown / 4 for i in range(4)),
          "the saved book holds the photo at %s; the wheel took it from %s to %s" % (saved, before, zoomed))


def run(args, work):
    if not shutil.which("xdotool"):
        raise h.HarnessError("xdotool is needed to drag and to type")
    folder = h.prepare_program(args.program, args.source_root, work, socket_on=True)
    data = os.path.join(folder, "Data")
    lab = road.LabServer(args.labserver, work, data)
    try:
        road.point_data_at(data, lab.port, lab.certificate, "WIPE", False)
        home = h.prepare_home(work)
        customer_photos(home, args.source_root)
        with h.running_program(args, folder, home, os.path.join(work, "gui.sock")) as started:
            client, click, process = started.client, started.click, started.process
            client.wait_visible("XNFAction_StartPhotobookWizard", 60, process)
            picked, left_out = make_book(client, click, process)
            replaced = drag_into_frame(client, click, process, home, left_out)
            placed, texts = book_content(client, click, process)
            print("the book shows:", placed, flush=True)
            check(TITLE in texts, "the book's texts are %s, without the title %r" % (texts, TITLE))
            # Every photo given to the book shows in it, but the one the drop replaced may be gone.
            names = {name for _page, name in placed}
            check(left_out in names, "the book does not show the dragged %s: %s" % (left_out, placed))
            given = set(picked) | {left_out}
            check(given - {replaced} <= names <= given, "the book shows %s, the customer gave it %s and %s"
                  % (sorted(names), picked, left_out))
            order_book(client, click, process, home)
            number = order_road(client, click, process)
            session = check_lab(lab, number, placed)
            check_upload_sizes(lab, session, home, placed)
            h.click_control(client, click, "FrameOrderConfirmation/OKButton")
            client.wait_visible("XNFAction_ViewGroup_Prints", 120, process)
            second = second_book(client, click, process, home)
            handed_over_show_saves_the_change(client, click, process, started.folder, home, started.socket_path,
                                              second)
    finally:
        lab.stop()


def add_arguments(parser):
    parser.add_argument("--labserver", required=True)


def main():
    return h.test_main(run, add_arguments, prefix="woc-pborder-")


if __name__ == "__main__":
    sys.exit(main())
