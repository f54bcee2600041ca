"""The product panel of the built program on a copy of the demo data under an X server
(with_xvfb.py): the demo poster, handed over by a second start, opens in the designer at 40 x 60 cm
with the lab's price for that size and the footer of a designed product; three posters chosen in
the quantity list show the price of three; choosing "30 x 40 cm" in the size combo box with real X
input (a click opens the list, the keyboard picks the entry above) shows the smaller page's shape in
the designer and the lab's price of three at 30 x 40 cm at once, and the poster's photo and title
are carried onto the new page. "Order" puts the posters into the cart (three, at that price); its
row's edit button opens the cart item in the page with its quantity; another size chosen there and
declined on leaving, the cart keeps the item at its size and price. The demo calendar, handed over
next, shows its document parameters
beside its design choice; another start month picked in the "Start month" combo box draws the month
page shown anew, and with April chosen the first month page and its thumbnail are called April. "Next product" leads to the calendars' page of products, where "Add to order" of
the canvas starts a new canvas in the product page, at its first size and with a page of that
size and one empty frame; a photo of the page's picture view dragged onto it fills it, the 3D
preview shows that photo whole on the canvas (its sun at the right) and its "Close" button closes
it, "Order" puts the canvas into the cart, and its row's edit button shows it again with that photo. The program
ends cleanly (session end) while the product page shows the cart's canvas. No sanitizer report.

  product_panel_test.py --program PATH --source-root DIR [--xclick PATH]
"""

import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # the imported tests leave no cache in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
from photobook_designer_test import read_png  # noqa: E402


def check(condition, text):
    if not condition:
        raise h.HarnessError(text)


def text_of(client, name):
    control = client.find(name)
    return control.get("text") if control else None


def fit_zoom(client):
    """The zoom the designer shows the page at, in percent, as the zoom box reads it."""
    text = (text_of(client, "ZoomCB") or "").strip()
    return int(text[:-1]) if text.endswith("%") and text[:-1].isdigit() else None


def keys(*names):
    xdotool = shutil.which("xdotool")
    if not xdotool:
        raise h.HarnessError("xdotool is needed to type keys")
    subprocess.run([xdotool, "key", "--delay", "100", *names], check=True, timeout=60)


def run(args, work):
    folder = h.prepare_program(args.program, args.source_root, os.path.join(work, "on"), socket_on=True)
    home = h.prepare_home(os.path.join(work, "on"))
    h.demo_photo_folder(home, args.source_root)
    socket_path = os.path.join(work, "on", "gui.sock")
    process = h.start_program(folder, home, socket_path)
    try:
        client = h.Client(socket_path, process=process)
        client.wait_visible("MainForm", process=process)
        h.wait_until(lambda: client.find("MainForm")["enabled"], 60, "the enabled main window", process)
        click = h.clicker(args.xclick)

        h.open_document(folder, home, socket_path, "DemoPoster.ppd")
        client.wait_visible("FramePhotoBook", 60, process)
        client.wait_visible("ProductDesigner", 30, process)
        client.wait_visible("CustomizerCombo", 60, process)
        h.wait_until(lambda: text_of(client, "CustomizerCombo") == "40 x 60 cm", 30, "the poster at 40 x 60 cm",
                     process)
        # The price names the size it is for, not the paper alone.
        h.wait_until(lambda: "40 x 60 cm" in (text_of(client, "PriceLabel") or "")
                     and "19.90" in (text_of(client, "PriceLabel") or ""), 30,
                     "the price of 40 x 60 cm (the footer reads %r)" % text_of(client, "PriceLabel"), process)
        before = client.find("ProductDesigner")
        check(before and before["visible"] and before.get("frames"), "no designer shows the poster's photo")
        photos = shown_photos(before)
        titles = shown_titles(before)
        check(photos and titles, "the poster shows photos %r and titles %r" % (photos, titles))
        zoom = fit_zoom(client)
        check(zoom is not None, "the zoom box reads %r" % text_of(client, "ZoomCB"))
        # A designed product's footer, with its own preview, stands in place of the photo book's.
        client.wait_visible("FooterProductsPage", 30, process)
        check(not (client.find("FooterPBPage") or {}).get("visible"), "the poster shows the photo book's footer")
        check((client.find("ProductsPreviewButton") or {}).get("visible"), "the poster's footer has no Preview button")

        # How many posters: the quantity list opens on a click, two entries down is 3; the price
        # line names the price of three.
        check(text_of(client, "QuantityCombo") == "1", "the quantity reads %r" % text_of(client, "QuantityCombo"))
        h.click_control(client, click, "QuantityCombo")
        keys("Down", "Down", "Return")
        h.wait_until(lambda: "3 x 19.90 = 59.70" in (text_of(client, "PriceLabel") or ""), 30,
                     "the price of three posters (the price line reads %r)" % text_of(client, "PriceLabel"), process)

        # The size list opens on a click; the entry above the 40 x 60 cm one is 30 x 40 cm.
        h.click_control(client, click, "CustomizerCombo")
        keys("Up", "Return")
        h.wait_until(lambda: text_of(client, "CustomizerCombo") == "30 x 40 cm", 30, "30 x 40 cm chosen", process)
        # The lab's price for the new size, without anything else done, still for three.
        h.wait_until(lambda: "30 x 40 cm" in (text_of(client, "PriceLabel") or "")
                     and "3 x 14.90 = 44.70" in (text_of(client, "PriceLabel") or ""), 30,
                     "the price of 30 x 40 cm (the footer reads %r)" % text_of(client, "PriceLabel"), process)
        # The designer shows the smaller page: it fits the same box at a larger zoom.
        h.wait_until(lambda: (fit_zoom(client) or 0) > zoom, 30,
                     "the smaller page fitted (the zoom box reads %r, before %d%%)" % (text_of(client, "ZoomCB"), zoom),
                     process)
        check(fit_zoom(client) < 1000, "the zoom box reads %r" % text_of(client, "ZoomCB"))
        # The customer's photo and title went with the poster to its new size.
        h.wait_until(lambda: shown_photos(client.find("ProductDesigner")) == photos, 30,
                     "the photos %r on the 30 x 40 cm page (it shows %r)"
                     % (photos, shown_photos(client.find("ProductDesigner"))), process)
        check(shown_titles(client.find("ProductDesigner")) == titles,
              "the titles %r on the new page (it shows %r)" % (titles, shown_titles(client.find("ProductDesigner"))))

        poster_in_cart(client, click, process)
        calendar_parameter(client, click, folder, home, socket_path, work, process)
        canvas_from_product_list(client, click, process)
        photo_onto_canvas(client, click, process, work)
        client.close()
    finally:
        errors = h.stop_program(process)
    h.check_clean_end(process, errors)


def shown_photos(designer):
    """The file names of the photos in the designer's visible frames."""
    return sorted(os.path.basename(f["file"].replace("\\", "/")) for f in (designer or {}).get("frames", [])
                  if f.get("visible") and f.get("file"))


def shown_titles(designer):
    return sorted(l["text"] for l in (designer or {}).get("labels", []) if l.get("visible") and l.get("text"))


def visible(client, name):
    control = client.find(name)
    return bool(control and control.get("visible"))


def poster_row(client):
    """The cart's row of the poster: (row name, quantity, price)."""
    for index in range(1, 20):
        name = "GroupPanel%d" % index
        row = client.find(name)
        if row is None:
            break
        if row["visible"] and (text_of(client, name + "/ProductNameLabel") or "").startswith("Photo poster"):
            return name, text_of(client, name + "/QuantityLabel"), text_of(client, name + "/PriceLabel")
    return None


def edit_poster_from_cart(client, click, process):
    """The poster's row in the cart (reached by the navigation bar's cart when not shown), its
    edit button clicked; returns the row as it read."""
    if not visible(client, "FrameOrderMain"):
        h.click_control(client, click, "XNFAction_OrderMain")
    client.wait_visible("FrameOrderMain", 60, process)
    row = h.wait_until(lambda: poster_row(client), 60, "the poster's row in the cart", process)
    h.click_control(client, click, row[0] + "/SetupButton")
    h.wait_until(lambda: not visible(client, "FrameOrderMain") and visible(client, "QuantityCombo"), 60,
                 "the poster in the product page", process)
    return row


def poster_in_cart(client, click, process):
    """"Order" puts the three posters into the cart; edited from there, the page shows the cart
    item's quantity; a change declined on leaving is not kept in the cart item."""
    h.click_control(client, click, "CartButton")
    h.wait_until(lambda: visible(client, "FrameOrderMain") or visible(client, "FormInfoBox"), 60,
                 "the cart or the question about the changed poster", process)
    if visible(client, "FormInfoBox"):
        h.click_control(client, click, "FormInfoBox/YesButton")
    client.wait_visible("FrameOrderMain", 60, process)
    row = h.wait_until(lambda: poster_row(client), 60, "the poster's row in the cart", process)
    check(row[1] == "3" and "44.70" in (row[2] or ""), "the cart's row reads %r" % (row,))

    edit_poster_from_cart(client, click, process)
    h.wait_until(lambda: text_of(client, "QuantityCombo") == "3", 30,
                 "the cart item's quantity (the page reads %r)" % text_of(client, "QuantityCombo"), process)
    check(text_of(client, "CustomizerCombo") == "30 x 40 cm", "the size reads %r" % text_of(client, "CustomizerCombo"))
    # Another size chosen, then declined on leaving the page.
    h.click_control(client, click, "CustomizerCombo")
    keys("Down", "Return")
    h.wait_until(lambda: "3 x 19.90 = 59.70" in (text_of(client, "PriceLabel") or ""), 30,
                 "the price of three at 40 x 60 cm (the price line reads %r)" % text_of(client, "PriceLabel"), process)
    h.click_control(client, click, "XNFAction_Browse")
    client.wait_visible("FormInfoBox", 60, process)
    question = text_of(client, "FormInfoBox/Browser") or ""
    check("Do you want to keep the changes made to the product?" in question, "the question reads %r" % question)
    h.click_control(client, click, "FormInfoBox/NoButton")
    client.wait_visible("XNFAction_Browse_Data_Details_xnf", 60, process)

    # The cart item as it was: its size, its price, its quantity.
    row = edit_poster_from_cart(client, click, process)
    check(row[1] == "3" and "44.70" in (row[2] or ""), "the cart's row reads %r" % (row,))
    h.wait_until(lambda: text_of(client, "CustomizerCombo") == "30 x 40 cm", 30,
                 "the cart item's size (the page reads %r)" % text_of(client, "CustomizerCombo"), process)
    check(text_of(client, "QuantityCombo") == "3", "the quantity reads %r" % text_of(client, "QuantityCombo"))


def canvas_from_product_list(client, click, process):
    """"Next product" on the product page leads to the group's page of products, whose "Add to
    order" of a designed product opens a new one in the product page."""
    h.click_control(client, click, "NextProductButton")
    add = "XNFAction_AddProduct_Mirelune_Canvas"
    h.wait_until(lambda: visible(client, add) or visible(client, "FormInfoBox"), 60,
                 "the page of products or the question about the changed calendar", process)
    if not visible(client, add):
        # The calendar was changed: it is left without saving.
        h.click_control(client, click, "FormInfoBox/NoButton")
        client.wait_visible(add, 60, process)
    h.click_control(client, click, add)
    h.wait_until(lambda: (text_of(client, "ECLabel1") or "").startswith("Canvas on stretcher frame"), 60,
                 "the canvas in the product page (the title reads %r)" % text_of(client, "ECLabel1"), process)
    client.wait_visible("CustomizerCombo", 30, process)
    h.wait_until(lambda: text_of(client, "CustomizerCombo") == "30 x 40 cm", 30,
                 "the canvas's first size (the combo box reads %r)" % text_of(client, "CustomizerCombo"), process)
    # A page of its size: the designer fits it at a zoom of the box's order, not of a page of none.
    h.wait_until(lambda: fit_zoom(client) is not None, 30, "the zoom box of the canvas", process)
    zoom = fit_zoom(client)
    check(0 < zoom < 1000, "the canvas page is shown at %r%%" % zoom)
    designer = client.find("ProductDesigner")
    check(designer and designer["visible"], "no designer shows the canvas")


def frames(client):
    designer = client.find("ProductDesigner") or {}
    return [f for f in designer.get("frames", []) if f["visible"] and f["width"] > 20 and f["height"] > 20]


def canvas_row(client):
    """The cart's row of the canvas, by its name."""
    for index in range(1, 20):
        name = "GroupPanel%d" % index
        if client.find(name) is None:
            break
        if visible(client, name) and (text_of(client, name + "/ProductNameLabel") or "").startswith("Canvas"):
            return name
    return None


def canvas_in_3d(client, click, process, work):
    """The canvas's 3D preview shows the photo as the designer does, whole: the sun at its right
    (the photo's yellow) is on the canvas; the window's Close button closes it."""
    h.click_control(client, click, "ProductsPreviewButton")
    client.wait_visible("PreviewForm3D", 60, process)
    h.wait_until(lambda: client.request(cmd="idle")["idle"], 60, "the program to be idle", process)
    path = os.path.join(work, "canvas_3d.png")
    check(client.request(cmd="screenshot", name="PreviewForm3D", path=path).get("ok"), "no picture of the 3D preview")
    sun = sum(1 for row in read_png(path) for r, g, b in row if r > 230 and 170 < g < 230 and b < 140)
    check(sun > 500, "the 3D canvas shows %d pixels of the photo's sun" % sun)
    h.click_control(client, click, "PreviewForm3D/CloseButton")
    h.wait_until(lambda: not visible(client, "PreviewForm3D"), 30, "the 3D preview to close", process)


def photo_onto_canvas(client, click, process, work):
    """The new canvas's page is one frame: a photo of the page's picture view dragged onto it
    fills it, and "Order" puts the canvas with that photo into the cart (its row's edit button
    shows it again)."""
    empty = h.wait_until(lambda: frames(client), 30, "the canvas's frame", process)
    check(len(empty) == 1 and not empty[0]["file"], "the new canvas shows the frames %r" % empty)
    h.click_tree_folder(client, click, "MyPicTreeView", h.DEMO_PHOTO_FOLDER, process)
    cells = h.wait_until(lambda: [c for c in (client.find("MyPicImageView") or {}).get("cells", []) if c["file"]],
                         60, "the demo photos in the page's picture view", process)
    photo = os.path.basename(cells[0]["file"])
    h.drag(h.centre(cells[0]), h.centre(empty[0]))

    def shown():
        return [os.path.basename(f["file"].replace("\\", "/")) for f in frames(client) if f["file"]]
    h.wait_until(lambda: shown() == [photo], 30, "%s on the canvas (it shows %r)" % (photo, shown()), process)
    canvas_in_3d(client, click, process, work)

    h.click_control(client, click, "CartButton")
    client.wait_visible("FrameOrderMain", 60, process)
    row = h.wait_until(lambda: canvas_row(client), 60, "the canvas's row in the cart", process)
    h.click_control(client, click, row + "/SetupButton")
    h.wait_until(lambda: not visible(client, "FrameOrderMain") and shown() == [photo], 60,
                 "the canvas of the cart in the product page with %s (it shows %r)" % (photo, shown()), process)


def shot(client, work, name):
    path = os.path.join(work, name + ".png")
    client.request(cmd="screenshot", name="ProductDesigner", path=path)
    with open(path, "rb") as f:
        return f.read()


def calendar_parameter(client, click, folder, home, socket_path, work, process):
    h.open_document(folder, home, socket_path, "DemoCalendar.pcf")
    h.wait_until(lambda: (text_of(client, "ECLabel1") or "").startswith("Wall calendar A4 - "), 180,
                 "the calendar in the page", process)
    # The document's parameters follow the design choice, each a labelled combo box.
    names = ["CustomizerLabel"] + ["CustomizerLabel%d" % i for i in range(1, 8)]

    def month_combo():
        labels = [text_of(client, name) for name in names]
        if "Start month:" not in labels:
            return None
        index = labels.index("Start month:")
        return "CustomizerCombo" + (str(index) if index else "")
    h.wait_until(month_combo, 60, "the start month's combo box", process)
    combo = month_combo()
    labels = [text_of(client, name) for name in names]
    check("Start year:" in labels and "Grid layout:" in labels, "the parameters' labels: %r" % labels)
    # The first month page, where the grid shows the month.
    cover = text_of(client, "PageNameLabel")
    h.click_control(client, click, "NextPageButton")
    h.wait_until(lambda: text_of(client, "PageNameLabel") not in (cover, "", None), 30, "the first month", process)
    month = text_of(client, combo)
    before = shot(client, work, "before")
    h.click_control(client, click, combo)
    keys("Down", "Return")
    h.wait_until(lambda: text_of(client, combo) not in (month, None), 30,
                 "another start month than %r" % month, process)
    h.wait_until(lambda: shot(client, work, "after") != before, 30, "the month page drawn anew", process)

    # April chosen from the top of the list: the first month page and its thumbnail in the page
    # strip are called April, the next one May.
    h.click_control(client, click, combo)
    keys("Home", "Down", "Down", "Down", "Return")
    h.wait_until(lambda: text_of(client, combo) == "April", 30,
                 "April as start month (the box reads %r)" % text_of(client, combo), process)

    def strip():
        return [item["text"] for item in (client.find("PageThumbView") or {}).get("items", [])]
    h.wait_until(lambda: text_of(client, "PageNameLabel") == "April", 30,
                 "the first month page called April (it is %r)" % text_of(client, "PageNameLabel"), process)
    h.wait_until(lambda: strip()[1:3] == ["April", "May"], 30, "the page strip's months (%r)" % strip(), process)


def main():
    return h.test_main(run)


if __name__ == "__main__":
    sys.exit(main())
