"""The demo cart ordered on a disc, end to end: the built program under an X server (with_xvfb.py) on
a copy of the demo data that names a demo lab server of its own, as in order_road_test.py. On the
cart the disc order is chosen; the road passes the delivery data page (or, with the order number
workflow, the login and the order overview) to the CD order page. There is no drive, so the page
offers only "Save as an ISO-Image": the save dialog is answered with a file in the test's work
folder whose name, typed without its ending, is that of a file already there (the dialog asks before
replacing it: No keeps it, Yes replaces it), the page reports the image and reaches its done state, and OK returns to the start page.
Without the order number workflow, Back on the CD order page first returns to the delivery data
page, its boxes as typed, and Back there to the cart, the disc order still chosen; Next leads on
again.
The image is then read back: the order file of each order sequence, beside it a whole picture
file for each demo photo, named by the order file, and nothing of the temporary "iso_burn_*" file
is left.

  cd_order_test.py --program PATH --source-root DIR --labserver PATH --isoextract PATH
                   --protocol XTCI|WIPE [--order-number] [--xclick PATH]

--order-number: the lab's order number workflow ("cd_order_workflow" 1): the customer logs in,
the order is declared on the server before the disc is written and its number is stamped into
the order files; the server must list that order as finished (its files come on the disc) and
the page must show the number.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_harness as h  # noqa: E402
import order_road_test as road  # noqa: E402

check = road.check
text_of = road.text_of

ISO_ENTRY = "Save as an ISO-Image"
ISO_CAPTION = "Save ISO image"  # what the write button does, until the image is written
ISO_DONE_CAPTION = "ISO-Image produced"
# The pages of a disc order's road after the cart, as the program names them.
CD_ROAD_PAGES = ("FrameLogin", "FrameStoreSearch", "FrameEditDeliveryInfo", "FrameOrderOverview", "FrameCDBurn")
PICTURE_SUFFIXES = (".jpg", ".jpeg")
# The boxes of the delivery data page that must keep what was typed after a Back.
DELIVERY_BOXES = [name for name, _text in road.DELIVERY_DATA]
# The order file of each order sequence, by protocol.
ORDER_FILE = {"XTCI": "order.txt", "WIPE": "order.xml"}


def set_setting(data, name, value):
    app_ini = os.path.join(data, "AppIni.dat")
    with open(app_ini, encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(r'(<value id="%s">)[^<]*(</value>)' % re.escape(name), r"\g<1>%s\g<2>" % value, text)
    check(count == 1, "no %s setting in the demo data" % name)
    with open(app_ini, "w", encoding="utf-8") as f:
        f.write(text)


def demo_photo_names(data):
    folder = os.path.join(data, "Samples", "Demo-files")
    return sorted(name for name in os.listdir(folder) if name.lower().endswith(PICTURE_SUFFIXES))


def read_image(isoextract, image, folder):
    """The image's volume id and its files (path: bytes), copied out into folder."""
    os.makedirs(folder)
    result = subprocess.run([isoextract, image, folder], capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "the image does not read back: %s" % result.stderr.strip())
    lines = result.stdout.splitlines()
    check(lines and lines[0].startswith("volume "), "no volume id read: %r" % lines[:1])
    files = {}
    for line in lines[1:]:
        kind, _, rest = line.partition(" ")
        if kind == "f":
            size, _, path = rest.partition(" ")
            files[path] = int(size)
    return lines[0][len("volume "):], files


def answer_save_dialog(client, click, type_text, process, path):
    """The recorder's save dialog (Qt's own file dialog): the path typed as the file name."""
    client.wait_visible("fileNameEdit", 60, process)
    road.fill(client, click, type_text, "fileNameEdit", path, process)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True, timeout=60)
    h.wait_until(lambda: not (client.find("fileNameEdit") or {}).get("visible"), 30, "the save dialog to close",
                 process)


def back_and_on(client, click, type_text, process, protocol):
    """Back from the CD order page to the delivery data page, Back from there to the cart: each
    shows what it held; Next twice leads to the CD order page again."""
    typed = {name: text_of(client, name) for name in DELIVERY_BOXES}
    check(typed["FirstNameEdit"], "no delivery data typed: %s" % typed)

    def only(page, others):
        return (client.find(page) or {}).get("visible") and not any(
            (client.find(other) or {}).get("visible") for other in others)
    h.click_control(client, click, "CDBurnBackButton")
    h.wait_until(lambda: only("FrameEditDeliveryInfo", ("FrameCDBurn",)), 60, "the delivery data page back", process)
    kept = {name: text_of(client, name) for name in DELIVERY_BOXES}
    check(kept == typed, "the delivery data after Back: %s, typed %s" % (kept, typed))
    h.click_control(client, click, "FrameEditDeliveryInfo/OrderInfoBackButton")
    h.wait_until(lambda: only("FrameOrderMain", ("FrameEditDeliveryInfo", "FrameCDBurn")), 60, "the cart back",
                 process)
    check(client.find("CDBurnAndSendRadio").get("checked"), "the disc order lost on the way back")
    h.wait_until(lambda: client.find("FrameOrderMain/NextButton")["enabled"], 120, "an enabled Next on the cart",
                 process)
    h.click_control(client, click, "FrameOrderMain/NextButton")
    client.wait_visible("FrameEditDeliveryInfo", 120, process)
    kept = {name: text_of(client, name) for name in DELIVERY_BOXES}
    check(kept == typed, "the delivery data after the cart: %s, typed %s" % (kept, typed))
    road.pass_road_page("FrameEditDeliveryInfo", client, click, type_text, process, protocol)
    client.wait_visible("FrameCDBurn", 120, process)


def drive(args, work, client, click, lab, process):
    type_text = road.typer()
    road.cart_of_demo_prints(client, click, process)
    # The disc order, then Next once the cart is priced for it.
    h.click_control(client, click, "CDBurnAndSendRadio")
    h.wait_until(lambda: client.find("CDBurnAndSendRadio").get("checked"), 30, "the disc order chosen", process)
    h.wait_until(lambda: client.find("FrameOrderMain/NextButton")["enabled"], 120, "an enabled Next on the cart",
                 process)
    h.click_control(client, click, "FrameOrderMain/NextButton")

    seen = ["FrameOrderMain"]
    page = road.current_page(client, process, seen, CD_ROAD_PAGES)
    while page != "FrameCDBurn":
        seen.append(page)
        road.pass_road_page(page, client, click, type_text, process, args.protocol)
        page = road.current_page(client, process, seen, CD_ROAD_PAGES)
    seen.append(page)
    print("the road:", " > ".join(seen))
    expected = ["FrameLogin", "FrameOrderOverview"] if args.order_number else ["FrameEditDeliveryInfo"]
    check(all(name in seen for name in expected), "the road missed %s: %s" % (expected, seen))
    if not args.order_number:
        back_and_on(client, click, type_text, process, args.protocol)

    # No drive: the ISO entry alone, the write button saying so.
    h.wait_until(lambda: client.find("CDBurnButton")["enabled"], 60, "an enabled write button", process)
    check(text_of(client, "RecorderCombo") == ISO_ENTRY, "the recorder: %r" % text_of(client, "RecorderCombo"))
    check(text_of(client, "CDBurnButton") == ISO_CAPTION, "the write button: %r" % text_of(client, "CDBurnButton"))
    check(not client.find("CDDeleteButton")["enabled"], "Delete CD is enabled for an image")
    road.tick(client, click, "FrameCDBurn/TermsAcceptCheckBox", process, required=False)
    h.click_control(client, click, "CDBurnButton")

    # The customer's own file of the image's name: typed without its ending, the dialog asks
    # before it is replaced; No keeps it and the dialog open, Yes replaces it.
    image = os.path.join(work, "cd-order.iso")
    with open(image, "wb") as own:
        own.write(b"the customer's own file\n" * 60)
    client.wait_visible("fileNameEdit", 60, process)
    road.fill(client, click, type_text, "fileNameEdit", image[:-len(".iso")], process)

    def asked():
        return any("already exists" in (t.get("text") or "") for t in client.request(cmd="texts")["texts"])
    for answer in ("alt+n", "alt+y"):
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True, timeout=60)
        h.wait_until(asked, 30, "the question before replacing cd-order.iso", process)
        subprocess.run(["xdotool", "key", "--clearmodifiers", answer], check=True, timeout=60)
        h.wait_until(lambda: not asked(), 30, "the question to close", process)
        if answer == "alt+n":
            check((client.find("fileNameEdit") or {}).get("visible"), "the save dialog closed on No")
            with open(image, "rb") as own:
                check(own.read().startswith(b"the customer's own file"), "the customer's file changed on No")
    h.wait_until(lambda: not (client.find("fileNameEdit") or {}).get("visible"), 30, "the save dialog to close",
                 process)
    # The page tells that the image is made, then is done.
    client.wait_visible("FormInfoBox", 240, process)
    h.click_control(client, click, "FormInfoBox/OKButton")
    try:
        h.wait_until(lambda: client.find("CDBurnFinishedButton")["enabled"], 60, "the done state", process)
    except h.HarnessError:
        raise h.HarnessError("no done state: main window enabled %s, windows %s" % (
            client.find("MainForm")["enabled"], client.request(cmd="windows")["windows"]))
    check(text_of(client, "CDBurnButton") == ISO_DONE_CAPTION, "the written image's button: %r"
          % text_of(client, "CDBurnButton"))
    number = text_of(client, "OrderNumberLabel") if args.order_number else None
    check(road.visible_windows(client) == ["MainForm"], "windows in the way: %s" % road.visible_windows(client))

    leftovers = [name for name in os.listdir(work) if name.startswith("iso_burn_")]
    check(not leftovers, "temporary images left: %s" % leftovers)
    volume, files = read_image(args.isoextract, image, os.path.join(work, "image"))
    print("the image %r:" % volume, ", ".join(sorted(files)))
    # Each order sequence's folder holds its order file and the pictures it names: one prepared
    # picture, a whole JPEG file, for each demo photo.
    orders = [path for path in files if os.path.basename(path) == ORDER_FILE[args.protocol]]
    check(orders, "no order file in the image: %s" % sorted(files))
    order_texts = {}
    for path in orders:
        with open(os.path.join(work, "image", path), encoding="utf-8", errors="replace") as f:
            order_texts[os.path.dirname(path)] = f.read()
    pictures = [path for path in files if path.lower().endswith(PICTURE_SUFFIXES)]
    photos = demo_photo_names(os.path.join(work, "program", "Data"))
    check(len(pictures) == len(photos), "pictures %s in the image for the demo photos %s" % (pictures, photos))
    for path in pictures:
        with open(os.path.join(work, "image", path), "rb") as f:
            content = f.read()
        check(content[:2] == b"\xff\xd8" and content[-2:] == b"\xff\xd9", "not a whole JPEG file: %s" % path)
        text = order_texts.get(os.path.dirname(path), "")
        check(os.path.basename(path) in text, "%s is not named by the order file beside it" % path)

    if args.order_number:
        check(number, "no order number on the page")
        # The order file names that order; the lab lists it finished, its files on the disc.
        check(all(('id="%s"' % number) in text for text in order_texts.values()),
              "the order files do not name order %s" % number)
        listed = [line.split() for line in lab.get("/wipe/control/orders").splitlines() if line.strip()]
        check([o for o in listed if o[1] == number], "the lab lists no finished order %s: %s" % (number, listed))

    h.click_control(client, click, "CDBurnFinishedButton")
    client.wait_visible("XNFAction_ViewGroup_Prints", 120, process)


def run(args, work):
    def adjust_data(data, lab):
        road.point_data_at(data, lab.port, lab.certificate, args.protocol, False)
        set_setting(data, "cd_order_workflow", "1" if args.order_number else "0")
    road.run_on_lab(args, work, adjust_data, lambda client, click, lab, process: drive(args, work, client, click, lab,
                                                                                          process))


def add_arguments(parser):
    parser.add_argument("--labserver", required=True)
    parser.add_argument("--isoextract", required=True)
    parser.add_argument("--protocol", required=True, choices=("XTCI", "WIPE"))
    parser.add_argument("--order-number", action="store_true")
    parser.add_argument("--screenshot-on-failure", metavar="PNG")


def main():
    return h.test_main(run, add_arguments, prefix="woc-cd-")


if __name__ == "__main__":
    sys.exit(main())
